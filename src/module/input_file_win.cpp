#include "module/input_file.h"

#include <stdexcept>

class CInputFile::CFileRange : public CRangeReader {
public:
    uint32_t Read(void* buffer, uint32_t max) override {
        if (remaining_ == 0) return 0;
        uint32_t request = max;
        if (remaining_ < max) request = static_cast<uint32_t>(remaining_);
        DWORD got = 0;
        if (!::ReadFile(handle_.get(), buffer, request, &got, nullptr))
            throw std::runtime_error("ReadFile() failed");
        remaining_ -= got;
        return got;
    }

    sumvane::unique_file handle_;
    uint64_t remaining_ = 0;
};

CInputFile::CInputFile(const char* path, uint64_t start, uint64_t length)
    : range_(std::make_shared<CFileRange>()) {
    sumvane::unique_file& handle = range_->handle_;
    handle.reset(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle) throw std::runtime_error("Could not open input file");
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(start);
    if (!::SetFilePointerEx(handle.get(), to, nullptr, FILE_BEGIN)) {
        handle.reset();
        throw std::runtime_error("SetFilePointerEx() failed");
    }
    start_ = start;
    range_->remaining_ = length;
}

uint32_t CInputFile::Read(void* buffer, uint32_t max) { return range_->Read(buffer, max); }

uint64_t CInputFile::remaining() const { return range_->remaining_; }

std::shared_ptr<CRangeReader> CInputFile::Shared() const { return range_; }

uint64_t CInputFile::SizeOnDisk() const {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(range_->handle_.get(), &size)) throw std::runtime_error("GetFileSizeEx() failed");
    return static_cast<uint64_t>(size.QuadPart);
}
