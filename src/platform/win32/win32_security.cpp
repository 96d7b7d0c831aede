// The Win32 backend's private folders and access-control lists: the account's own temporary
// folder, the system's random generator, folders created with their list from the first moment,
// and lists set on what exists; who may change a registry key.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_platform.h"
#include "ui/utf16.h"
// After windows.h:
#include <aclapi.h>
#include <ntsecapi.h>
#include <sddl.h>

namespace zut {

namespace {

using ui::Utf16;
using ui::Utf8;

// Room for a security identifier as text ("S-1-5-21-" and up to 15 numbers).
constexpr int kSidChars = 192;

// Room for the running account's TOKEN_USER: one with the largest identifier (68 bytes) fits.
struct TAccountUser {
  alignas(TOKEN_USER) uint8_t Bytes[128];
};

// The running account's identifier, held in user; nullptr when the token does not say.
PSID AccountSid(TAccountUser& user) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  THandle owned(token);
  DWORD size = 0;
  if (!::GetTokenInformation(token, TokenUser, user.Bytes, sizeof user.Bytes, &size))
    return nullptr;
  return reinterpret_cast<TOKEN_USER*>(user.Bytes)->User.Sid;
}

// The same as text ("S-1-5-21-..."); false when the token does not say.
bool AccountSid(wchar_t (&sid)[kSidChars]) {
  TAccountUser user;
  wchar_t* text = nullptr;
  const PSID account = AccountSid(user);
  if (!account || !::ConvertSidToStringSidW(account, &text)) return false;
  ::lstrcpynW(sid, text, kSidChars);
  ::LocalFree(text);
  return true;
}

bool IsSystemAccount() {
  wchar_t sid[kSidChars];
  return AccountSid(sid) && ::lstrcmpW(sid, L"S-1-5-18") == 0;
}

// A security descriptor holding one of the protected lists: each entry passed on to the files
// (OI) and folders (CI) made inside; 0x1200a9 is read and execute.
class TProtectedDescriptor {
 public:
  explicit TProtectedDescriptor(TProtection protection) {
    wchar_t sddl[64 + kSidChars] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    if (protection == TProtection::prProgramFiles) {
      ::lstrcatW(sddl, L"(A;OICI;0x1200a9;;;BU)");
    } else {
      wchar_t me[kSidChars];
      if (!AccountSid(me)) return;
      ::lstrcatW(sddl, L"(A;OICI;FA;;;");
      ::lstrcatW(sddl, me);
      ::lstrcatW(sddl, L")");
    }
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &Descriptor,
                                                                nullptr))
      Descriptor = nullptr;
  }
  ~TProtectedDescriptor() {
    if (Descriptor) ::LocalFree(Descriptor);
  }
  TProtectedDescriptor(const TProtectedDescriptor&) = delete;
  TProtectedDescriptor& operator=(const TProtectedDescriptor&) = delete;
  PSECURITY_DESCRIPTOR Get() const { return Descriptor; }
  PACL Dacl() const {
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!Descriptor || !::GetSecurityDescriptorDacl(Descriptor, &present, &acl, &defaulted) ||
        !present)
      return nullptr;
    return acl;
  }

 private:
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
};

// (A mounted volume counts: only the account and the administrators may put one in its profile.)
bool IsFolder(const wchar_t* path) {
  const DWORD a = ::GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder in the buffer without its trailing backslashes (a drive root keeps its own), then
// "\" + name when a name is given. The buffer holds MAX_PATH + 16 characters.
void Join(wchar_t* folder, const wchar_t* name) {
  size_t n = ::lstrlenW(folder);
  while (n > 3 && folder[n - 1] == L'\\') folder[--n] = L'\0';
  if (!*name) return;
  if (n == 0 || folder[n - 1] != L'\\') folder[n++] = L'\\';
  ::lstrcpyW(folder + n, name);
}

// The rights that change a key, its access list or its owner.
constexpr ACCESS_MASK kChanges = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE |
                                 WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Administrators, SYSTEM, TrustedInstaller, or the account this process runs as (an
// administrator's, since only one may make keys below HKEY_LOCAL_MACHINE).
bool IsAdministrator(PSID sid, PSID self) {
  if (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
      ::IsWellKnownSid(sid, WinLocalSystemSid))
    return true;
  if (self && ::EqualSid(sid, self)) return true;
  // NT SERVICE\TrustedInstaller: S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464.
  static const DWORD kTrustedInstaller[] = {80,         956008885,  3418522649,
                                            1831038044, 1853292631, 2271478464};
  PSID_IDENTIFIER_AUTHORITY authority = ::GetSidIdentifierAuthority(sid);
  static const SID_IDENTIFIER_AUTHORITY kNt = SECURITY_NT_AUTHORITY;
  if (*::GetSidSubAuthorityCount(sid) != 6 ||
      !std::equal(std::begin(kNt.Value), std::end(kNt.Value), authority->Value))
    return false;
  for (DWORD i = 0; i < 6; ++i)
    if (*::GetSidSubAuthority(sid, i) != kTrustedInstaller[i]) return false;
  return true;
}

}  // namespace

std::string TWin32Platform::GetPrivateTempDir() {
  wchar_t folder[MAX_PATH + 16] = {};
  // The system account's own: every other account may create files in the Windows folder's Temp.
  if (IsSystemAccount() && ::GetWindowsDirectoryW(folder, MAX_PATH)) {
    Join(folder, L"SystemTemp");
    if (IsFolder(folder)) return Utf8(folder);
  }
  // The profile's folder rather than TEMP, which the process that started this one may have set.
  if (SUCCEEDED(
          ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    Join(folder, L"Temp");
    if (IsFolder(folder)) return Utf8(folder);
  }
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH) return std::string();
  Join(folder, L"");
  return IsFolder(folder) ? Utf8(folder) : std::string();
}

bool TWin32Platform::RandomBytes(void* buffer, size_t size) {
  return size <= 0xFFFFFFFFu && ::SystemFunction036(buffer, static_cast<ULONG>(size));
}

bool TWin32Platform::CreateProtectedDir(const std::string& path, TProtection protection) {
  const std::wstring wide = Utf16(path);
  // CreateDirectory fails on any name that is taken, a link or a junction too: it never opens
  // what is there.
  if (protection == TProtection::prInherited) return ::CreateDirectoryW(wide.c_str(), nullptr);
  TProtectedDescriptor descriptor(protection);
  if (!descriptor.Get()) return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.Get(), FALSE};
  return ::CreateDirectoryW(wide.c_str(), &attributes) != 0;
}

bool TWin32Platform::SetProtection(const std::string& path, TProtection protection) {
  std::wstring wide = Utf16(path);
  if (protection == TProtection::prInherited) {
    // An empty list of its own, no longer protected: what the folder passes on comes in.
    ACL empty;
    if (!::InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return false;
    return ::SetNamedSecurityInfoW(
               wide.data(), SE_FILE_OBJECT,
               DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
               &empty, nullptr) == ERROR_SUCCESS;
  }
  TProtectedDescriptor descriptor(protection);
  PACL acl = descriptor.Dacl();
  if (!acl) return false;
  return ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
}

bool TWin32Platform::RegKeyAdminOnly(TRegRoot root, const std::string& subKey) {
  TRegKey key;
  if (::RegOpenKeyExW(RootKey(root), Utf16(subKey).c_str(), 0, READ_CONTROL, key.Out()) !=
      ERROR_SUCCESS)
    return false;
  // Room for an owner and a list of some thirty entries; a key with more is not trusted.
  alignas(SECURITY_DESCRIPTOR) uint8_t descriptor[2048];
  DWORD size = sizeof descriptor;
  if (::RegGetKeySecurity(key.Get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          descriptor, &size) != ERROR_SUCCESS)
    return false;
  TAccountUser user;
  const PSID self = AccountSid(user);
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner ||
      !IsAdministrator(owner, self) ||
      !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
      !dacl)  // no access list at all lets everyone in
    return false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(dacl, i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Entries only for what is made below the key do not apply to it; denials take nothing away
    // from what this check allows.
    if ((header->AceFlags & INHERIT_ONLY_ACE) || header->AceType == ACCESS_DENIED_ACE_TYPE)
      continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kChanges) &&
        !IsAdministrator(reinterpret_cast<PSID>(const_cast<DWORD*>(&allowed->SidStart)), self))
      return false;
  }
  return true;
}

}  // namespace zut
