// The Win32 backend's private folders and access-control lists: the account's own temporary
// folder, the system's random generator, folders created with their list from the first moment,
// and lists set on what exists.
#include <cstdint>
#include <vector>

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

// The running account's identifier as text ("S-1-5-21-..."); empty when the token does not say.
std::wstring AccountSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  THandle owned(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> user(size);
  wchar_t* text = nullptr;
  if (size == 0 || !::GetTokenInformation(token, TokenUser, user.data(), size, &size) ||
      !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
    return std::wstring();
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

// A security descriptor holding one of the protected lists: each entry passed on to the files
// (OI) and folders (CI) made inside; 0x1200a9 is read and execute.
class TProtectedDescriptor {
 public:
  explicit TProtectedDescriptor(TProtection protection) {
    std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    if (protection == TProtection::prProgramFiles) {
      sddl += L"(A;OICI;0x1200a9;;;BU)";
    } else {
      const std::wstring me = AccountSid();
      if (me.empty()) return;
      sddl += L"(A;OICI;FA;;;" + me + L")";
    }
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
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
bool IsFolder(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace

std::string TWin32Platform::GetPrivateTempDir() {
  wchar_t buffer[MAX_PATH + 1] = {};
  // The system account's own: every other account may create files in the Windows folder's Temp.
  if (AccountSid() == L"S-1-5-18" && ::GetWindowsDirectoryW(buffer, MAX_PATH)) {
    const std::wstring systemTemp = WithoutTrailingBackslash(buffer) + L"\\SystemTemp";
    if (IsFolder(systemTemp)) return Utf8(systemTemp);
  }
  // The profile's folder rather than TEMP, which the process that started this one may have set.
  if (SUCCEEDED(
          ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    const std::wstring temp = WithoutTrailingBackslash(buffer) + L"\\Temp";
    if (IsFolder(temp)) return Utf8(temp);
  }
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return std::string();
  const std::wstring temp = WithoutTrailingBackslash(std::wstring(buffer, n));
  return IsFolder(temp) ? Utf8(temp) : std::string();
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
