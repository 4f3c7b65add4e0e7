#include "hashers/bcrypt_hasher.h"

#include <stdexcept>

#include "hashers/bcrypt_layer.h"

namespace {
// Every status is judged by its sign alone.
inline bool Failed(cng::NTSTATUS status) { return status < 0; }
}  // namespace

void cng::AlgorithmTraits::close(type h) { cng::BCryptCloseAlgorithmProvider(h, 0); }
void cng::HashTraits::close(type h) { cng::BCryptDestroyHash(h); }

CBCryptHasher::CBCryptHasher(const wchar_t* algorithmId, const char* displayName)
    : CHasher(displayName) {
    // A handle is taken into ownership only from a call that succeeded.
    cng::BCRYPT_ALG_HANDLE a = nullptr;
    if (Failed(cng::BCryptOpenAlgorithmProvider(&a, algorithmId, nullptr, 0)))
        Fail("BCryptOpenAlgorithmProvider() failed");
    algorithm.reset(a);
    cng::BCRYPT_HASH_HANDLE h = nullptr;
    if (Failed(cng::BCryptCreateHash(algorithm.get(), &h, nullptr, 0, nullptr, 0, 0)))
        Fail("BCryptCreateHash() failed");
    hash.reset(h);
    cng::ULONG length = 0;
    cng::ULONG written = 0;
    if (Failed(cng::BCryptGetProperty(algorithm.get(), L"HashDigestLength",
                                      reinterpret_cast<cng::PUCHAR>(&length), sizeof(length), &written, 0)))
        Fail("BCryptGetProperty(BCRYPT_HASH_LENGTH) failed");
    digest.assign(length, 0);
}

void CBCryptHasher::Update(const void* data, uint32_t length) {
    // CNG takes a non-const pointer but only reads the input.
    auto* bytes = static_cast<cng::PUCHAR>(const_cast<void*>(data));
    if (Failed(cng::BCryptHashData(hash.get(), bytes, length, 0)))
        Fail("BCryptHashData() failed");
}

void CBCryptHasher::Finish() {
    if (Failed(cng::BCryptFinishHash(hash.get(), digest.data(), static_cast<cng::ULONG>(digest.size()), 0)))
        Fail("BCryptFinishHash() failed");
    result = BytesToHex(digest.data(), digest.size(), false);
}

void CBCryptHasher::Fail(const char* message) {
    hash.reset();
    algorithm.reset();
    throw std::runtime_error(message);
}
