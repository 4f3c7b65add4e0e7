// The Windows CNG hash calls that CBCryptHasher makes, with CNG's names,
// argument lists and status convention (negative status = failure), declared
// in plain types so that the hasher needs no platform header.
// bcrypt_layer_win.cpp passes them on to Windows CNG; bcrypt_layer_posix.cpp
// implements them with Nettle for native builds, where only the seven digest
// algorithms "MD2", "MD4", "MD5", "SHA1", "SHA256", "SHA384" and "SHA512"
// exist and any other identifier is refused.
//
// Test hooks (namespace bcrypt_layer, native builds only) inject failures and
// count handles, so the hasher's release paths can be checked without Windows.
#pragma once

#include <cstdint>

namespace sumvane::cng {

using NTSTATUS = int32_t;
using ULONG = uint32_t;
using UCHAR = unsigned char;
using PUCHAR = UCHAR*;
using LPCWSTR = const wchar_t*;
using BCRYPT_HANDLE = void*;
using BCRYPT_ALG_HANDLE = void*;
using BCRYPT_HASH_HANDLE = void*;

NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* phAlgorithm, LPCWSTR pszAlgId, LPCWSTR pszImplementation,
                                     ULONG dwFlags);
NTSTATUS BCryptCreateHash(BCRYPT_ALG_HANDLE hAlgorithm, BCRYPT_HASH_HANDLE* phHash, PUCHAR pbHashObject,
                          ULONG cbHashObject, PUCHAR pbSecret, ULONG cbSecret, ULONG dwFlags);
// The native layer knows the property "HashDigestLength" of an algorithm handle (4 bytes).
NTSTATUS BCryptGetProperty(BCRYPT_HANDLE hObject, LPCWSTR pszProperty, PUCHAR pbOutput, ULONG cbOutput,
                           ULONG* pcbResult, ULONG dwFlags);
NTSTATUS BCryptHashData(BCRYPT_HASH_HANDLE hHash, PUCHAR pbInput, ULONG cbInput, ULONG dwFlags);
// cbOutput must equal the digest length.
NTSTATUS BCryptFinishHash(BCRYPT_HASH_HANDLE hHash, PUCHAR pbOutput, ULONG cbOutput, ULONG dwFlags);
NTSTATUS BCryptDestroyHash(BCRYPT_HASH_HANDLE hHash);
NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE hAlgorithm, ULONG dwFlags);

}  // namespace sumvane::cng

namespace sumvane::bcrypt_layer {

using sumvane::cng::NTSTATUS;
constexpr NTSTATUS kNotSupported = static_cast<NTSTATUS>(0xC00000BBu);  // STATUS_NOT_SUPPORTED

enum class Call { OpenAlgorithmProvider, CreateHash, GetProperty, HashData, FinishHash };

// Makes the nth call (1 = the next one) of `call` from now on return `status`:
// a negative status instead of doing anything, a non-negative one after the
// call has done its work. One injection per kind; a later one replaces it.
void FailNth(Call call, int nth, NTSTATUS status = kNotSupported);
// Forgets every injection and sets the call counters to zero.
void ResetHooks();

int OpenAlgorithms();  // algorithm handles open now
int OpenHashes();      // hash handles open now
int DestroyCalls();    // BCryptDestroyHash calls since ResetHooks
int CloseCalls();      // BCryptCloseAlgorithmProvider calls since ResetHooks

}  // namespace sumvane::bcrypt_layer
