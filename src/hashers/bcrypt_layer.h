// The subset of the Windows CNG hash interface that CBCryptHasher uses, for
// builds without Windows: the same function names, argument lists and status
// convention (negative status = failure), backed by Nettle. Only the seven
// digest algorithms "MD2", "MD4", "MD5", "SHA1", "SHA256", "SHA384" and
// "SHA512" exist; any other identifier is refused with STATUS_NOT_FOUND.
//
// Test hooks (namespace bcrypt_layer) inject failures and count handles, so
// the hasher's release paths can be checked without Windows.
#pragma once

#include <cstdint>

using NTSTATUS = int32_t;
using ULONG = uint32_t;
using UCHAR = unsigned char;
using PUCHAR = UCHAR*;
using LPCWSTR = const wchar_t*;
using BCRYPT_HANDLE = void*;
using BCRYPT_ALG_HANDLE = void*;
using BCRYPT_HASH_HANDLE = void*;

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008u);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);
constexpr NTSTATUS STATUS_NOT_SUPPORTED = static_cast<NTSTATUS>(0xC00000BBu);
constexpr NTSTATUS STATUS_NOT_FOUND = static_cast<NTSTATUS>(0xC0000225u);
constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = static_cast<NTSTATUS>(0xC0000023u);

NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* phAlgorithm, LPCWSTR pszAlgId,
                                     LPCWSTR pszImplementation, ULONG dwFlags);
NTSTATUS BCryptCreateHash(BCRYPT_ALG_HANDLE hAlgorithm, BCRYPT_HASH_HANDLE* phHash,
                          PUCHAR pbHashObject, ULONG cbHashObject, PUCHAR pbSecret, ULONG cbSecret,
                          ULONG dwFlags);
// Knows the property "HashDigestLength" of an algorithm handle (4 bytes).
NTSTATUS BCryptGetProperty(BCRYPT_HANDLE hObject, LPCWSTR pszProperty, PUCHAR pbOutput,
                           ULONG cbOutput, ULONG* pcbResult, ULONG dwFlags);
NTSTATUS BCryptHashData(BCRYPT_HASH_HANDLE hHash, PUCHAR pbInput, ULONG cbInput, ULONG dwFlags);
// cbOutput must equal the digest length.
NTSTATUS BCryptFinishHash(BCRYPT_HASH_HANDLE hHash, PUCHAR pbOutput, ULONG cbOutput, ULONG dwFlags);
NTSTATUS BCryptDestroyHash(BCRYPT_HASH_HANDLE hHash);
NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE hAlgorithm, ULONG dwFlags);

namespace bcrypt_layer {

enum class Call { OpenAlgorithmProvider, CreateHash, GetProperty, HashData, FinishHash };

// Makes the nth call (1 = the next one) of `call` from now on return `status`:
// a negative status instead of doing anything, a non-negative one after the
// call has done its work. One injection per kind; a later one replaces it.
void FailNth(Call call, int nth, NTSTATUS status = STATUS_NOT_SUPPORTED);
// Forgets every injection and sets the call counters to zero.
void ResetHooks();

int OpenAlgorithms();  // algorithm handles open now
int OpenHashes();      // hash handles open now
int DestroyCalls();    // BCryptDestroyHash calls since ResetHooks
int CloseCalls();      // BCryptCloseAlgorithmProvider calls since ResetHooks

}  // namespace bcrypt_layer
