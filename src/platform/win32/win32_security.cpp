// The Win32 backend's private folders and access-control lists: the account's own temporary
// folder, the system's random generator, folders created with their list from the first moment,
// and lists set on what exists.
#include <cstdint>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_text.h"
// After windows.h:
#include <aclapi.h>
#include <ntsecapi.h>
#include <sddl.h>

namespace zut {

namespace {

using win32::Utf16;
using win32::Utf8;

// Room for a security identifier as text ("S-1-5-21-" and up to 15 numbers).
constexpr int kSidChars = 192;

// The running account's identifier as text ("S-1-5-21-..."); false when the token does not say.
bool AccountSid(wchar_t (&sid)[kSidChars]) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  THandle owned(token);
  // A TOKEN_USER with the largest identifier (68 bytes) fits.
  alignas(TOKEN_USER) uint8_t user[128];
  DWORD size = 0;
  wchar_t* text = nullptr;
  if (!::GetTokenInformation(token, TokenUser, user, sizeof user, &size) ||
      !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &text))
    return false;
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
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                &Descriptor, nullptr))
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

}  // namespace zut
