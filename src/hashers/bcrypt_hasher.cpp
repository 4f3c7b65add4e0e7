#include "hashers/bcrypt_hasher.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include "hashers/bcrypt_layer.h"
#endif

#include <stdexcept>

namespace {
// Every status is judged by its sign alone.
inline bool Failed(NTSTATUS status) { return status < 0; }
}  // namespace

void cng::AlgorithmTraits::close(type h) { ::BCryptCloseAlgorithmProvider(h, 0); }
void cng::HashTraits::close(type h) { ::BCryptDestroyHash(h); }

CBCryptHasher::CBCryptHasher(const wchar_t* algorithmId, const char* displayName)
    : CHasher(displayName) {
    // A handle is taken into ownership only from a call that succeeded.
    BCRYPT_ALG_HANDLE a = nullptr;
    if (Failed(::BCryptOpenAlgorithmProvider(&a, algorithmId, nullptr, 0)))
        Fail("BCryptOpenAlgorithmProvider() failed");
    algorithm.reset(a);
    BCRYPT_HASH_HANDLE h = nullptr;
    if (Failed(::BCryptCreateHash(algorithm.get(), &h, nullptr, 0, nullptr, 0, 0)))
        Fail("BCryptCreateHash() failed");
    hash.reset(h);
    ULONG length = 0;
    ULONG written = 0;
    if (Failed(::BCryptGetProperty(algorithm.get(), L"HashDigestLength",
                                   reinterpret_cast<PUCHAR>(&length), sizeof(length), &written, 0)))
        Fail("BCryptGetProperty(BCRYPT_HASH_LENGTH) failed");
    digest.assign(length, 0);
}

void CBCryptHasher::Update(const void* data, uint32_t length) {
    // CNG takes a non-const pointer but only reads the input.
    if (Failed(::BCryptHashData(hash.get(), static_cast<PUCHAR>(const_cast<void*>(data)), length, 0)))
        Fail("BCryptHashData() failed");
}

void CBCryptHasher::Finish() {
    if (Failed(::BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0)))
        Fail("BCryptFinishHash() failed");
    result = BytesToHex(digest.data(), digest.size(), false);
}

void CBCryptHasher::Fail(const char* message) {
    hash.reset();
    algorithm.reset();
    throw std::runtime_error(message);
}
