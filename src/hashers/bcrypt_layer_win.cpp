// The CNG hash calls of bcrypt_layer.h, passed on to Windows CNG.
#include <windows.h>
#include <bcrypt.h>

#include "hashers/bcrypt_layer.h"

namespace sumvane::cng {

NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* phAlgorithm, LPCWSTR pszAlgId, LPCWSTR pszImplementation,
                                     ULONG dwFlags) {
    return ::BCryptOpenAlgorithmProvider(phAlgorithm, pszAlgId, pszImplementation, dwFlags);
}

NTSTATUS BCryptCreateHash(BCRYPT_ALG_HANDLE hAlgorithm, BCRYPT_HASH_HANDLE* phHash, PUCHAR pbHashObject,
                          ULONG cbHashObject, PUCHAR pbSecret, ULONG cbSecret, ULONG dwFlags) {
    return ::BCryptCreateHash(hAlgorithm, phHash, pbHashObject, cbHashObject, pbSecret, cbSecret, dwFlags);
}

NTSTATUS BCryptGetProperty(BCRYPT_HANDLE hObject, LPCWSTR pszProperty, PUCHAR pbOutput, ULONG cbOutput,
                           ULONG* pcbResult, ULONG dwFlags) {
    // Windows' ULONG is an unsigned long, ours a uint32_t: same size, another type.
    ::ULONG written = 0;
    const NTSTATUS status = ::BCryptGetProperty(hObject, pszProperty, pbOutput, cbOutput, &written, dwFlags);
    if (pcbResult) *pcbResult = written;
    return status;
}

NTSTATUS BCryptHashData(BCRYPT_HASH_HANDLE hHash, PUCHAR pbInput, ULONG cbInput, ULONG dwFlags) {
    return ::BCryptHashData(hHash, pbInput, cbInput, dwFlags);
}

NTSTATUS BCryptFinishHash(BCRYPT_HASH_HANDLE hHash, PUCHAR pbOutput, ULONG cbOutput, ULONG dwFlags) {
    return ::BCryptFinishHash(hHash, pbOutput, cbOutput, dwFlags);
}

NTSTATUS BCryptDestroyHash(BCRYPT_HASH_HANDLE hHash) { return ::BCryptDestroyHash(hHash); }

NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE hAlgorithm, ULONG dwFlags) {
    return ::BCryptCloseAlgorithmProvider(hAlgorithm, dwFlags);
}

}  // namespace sumvane::cng
