// Access lists for the registry keys that the host and the tests take rights
// away from, to show what the module does when it may not write its settings.
#pragma once

#include <windows.h>
#include <aclapi.h>

namespace support {

// Gives `key` an access list of one entry, `access` for this user (0: an
// empty list, which grants nothing; a missing list would grant everything),
// nothing inherited from its parent. The key's handle keeps the rights it was
// opened with. ERROR_SUCCESS or the error that stopped it.
inline DWORD GrantOnly(HKEY key, DWORD access) {
    HANDLE token = nullptr;
    alignas(TOKEN_USER) unsigned char user[256];
    DWORD size = 0;
    const bool got_user = ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) &&
                          ::GetTokenInformation(token, TokenUser, user, sizeof(user), &size);
    const DWORD user_error = got_user ? ERROR_SUCCESS : ::GetLastError();
    if (token) ::CloseHandle(token);
    if (!got_user) return user_error;
    PACL acl = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (access) {
        EXPLICIT_ACCESSA entry = {};
        entry.grfAccessPermissions = access;
        entry.grfAccessMode = SET_ACCESS;
        entry.grfInheritance = NO_INHERITANCE;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
        entry.Trustee.ptstrName = static_cast<LPSTR>(reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
        error = ::SetEntriesInAclA(1, &entry, nullptr, &acl);
    } else {
        acl = static_cast<PACL>(::LocalAlloc(LPTR, sizeof(ACL)));
        if (!acl || !::InitializeAcl(acl, sizeof(ACL), ACL_REVISION)) error = ::GetLastError();
    }
    if (error == ERROR_SUCCESS)
        error = ::SetSecurityInfo(key, SE_REGISTRY_KEY,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, acl, nullptr);
    if (acl) ::LocalFree(acl);
    return error;
}

}  // namespace support
