// Move-only owner of one handle of any kind. Needs no windows.h: the handle
// type, its empty value and its close function come from a traits class, so
// the template is tested natively with a counting fake close function.
//
//   struct FileTraits { using type = HANDLE; static type invalid() {...}; static void close(type) {...} };
//   using unique_file = unique_any<FileTraits>;
//
// get() reads the handle, reset() closes it (and takes a new one), release()
// gives it up without closing, put() closes the old value and hands out the
// address of the slot for a function that writes a handle through a pointer.
#pragma once

#include <utility>

namespace sumvane {

template <typename Traits>
class unique_any {
public:
    using pointer = typename Traits::type;

    unique_any() noexcept : value_(Traits::invalid()) {}
    explicit unique_any(pointer value) noexcept : value_(value) {}
    ~unique_any() { reset(); }

    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;

    unique_any(unique_any&& other) noexcept : value_(other.release()) {}
    unique_any& operator=(unique_any&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    pointer get() const noexcept { return value_; }
    bool valid() const noexcept { return value_ != Traits::invalid(); }
    explicit operator bool() const noexcept { return valid(); }

    void reset(pointer value = Traits::invalid()) noexcept {
        pointer old = std::exchange(value_, value);
        if (old != Traits::invalid()) Traits::close(old);
    }

    [[nodiscard]] pointer release() noexcept { return std::exchange(value_, Traits::invalid()); }

    pointer* put() noexcept {
        reset();
        return &value_;
    }

private:
    pointer value_;
};

}  // namespace sumvane
