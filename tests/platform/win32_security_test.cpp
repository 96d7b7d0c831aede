// The access-control lists the Win32 backend asks Windows for, read back through the system. Wine
// takes the calls but answers every read with a list made from the file's mode, so there these
// tests are skipped: they hold on Windows only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_platform.h"
#include "ui/utf16.h"
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

namespace zut {
namespace {

// The list of a file or folder in the descriptor language ("D:P(A;OICI;FA;;;SY)..."); "" when
// it cannot be read.
std::string DaclText(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (::GetNamedSecurityInfoW(ui::Utf16(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return "";
  wchar_t* text = nullptr;
  std::string r;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    r = ui::Utf8(text);
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return r;
}

std::string AccountSid() {
  HANDLE token = nullptr;
  ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
  THandle owned(token);
  std::vector<uint8_t> user(256);
  DWORD size = 0;
  wchar_t* text = nullptr;
  if (!::GetTokenInformation(token, TokenUser, user.data(), 256, &size) ||
      !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
    return "";
  std::string sid = ui::Utf8(text);
  ::LocalFree(text);
  return sid;
}

bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

class Win32Security : public ::testing::Test {
 protected:
  void SetUp() override {
    if (UnderWine()) GTEST_SKIP() << "Wine makes access lists from file modes";
    Root = P.GetPrivateTempDir();
    ASSERT_FALSE(Root.empty());
    uint32_t random = 0;
    ASSERT_TRUE(P.RandomBytes(&random, sizeof random));
    Root += "\\zutsec" + std::to_string(random);
    ASSERT_TRUE(P.CreateDir(Root));
  }
  void TearDown() override {
    if (Root.empty()) return;
    for (const std::string& f : Files) P.DeleteFile(f);
    for (auto it = Folders.rbegin(); it != Folders.rend(); ++it) P.RemoveDir(*it);
    P.RemoveDir(Root);
  }
  TWin32Platform P;
  std::string Root;
  std::vector<std::string> Files, Folders;
};

TEST_F(Win32Security, TheProtectedListsAreTheOnesAskedFor) {
  const std::string me = AccountSid();
  ASSERT_FALSE(me.empty());
  const struct {
    const char* Name;
    TProtection Protection;
    std::string Dacl;
  } cases[] = {
      {"private", TProtection::prPrivate,
       "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + me + ")"},
      {"programs", TProtection::prProgramFiles,
       "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"},
  };
  for (const auto& c : cases) {
    const std::string folder = Root + "\\" + c.Name;
    ASSERT_TRUE(P.CreateProtectedDir(folder, c.Protection));
    Folders.push_back(folder);
    EXPECT_EQ(DaclText(folder), c.Dacl) << c.Name;
    // Set again on what exists: the same list.
    ASSERT_TRUE(P.SetProtection(folder, c.Protection));
    EXPECT_EQ(DaclText(folder), c.Dacl) << c.Name;
  }
}

// A file moved out of the private folder, its own list dropped, has what its new folder gives.
TEST_F(Win32Security, AFileGivenItsFoldersListHasNoneOfItsOwn) {
  const std::string folder = Root + "\\private", file = folder + "\\f.txt",
                    moved = Root + "\\f.txt";
  ASSERT_TRUE(P.CreateProtectedDir(folder, TProtection::prPrivate));
  Folders.push_back(folder);
  {
    auto f = P.OpenFile(file, TFileAccess::faWrite, TFileShare::fsExclusive,
                        TFileDisposition::fdCreateAlways);
    ASSERT_TRUE(f);
  }
  ASSERT_TRUE(P.RenameFile(file, moved));
  Files.push_back(moved);
  ASSERT_TRUE(P.SetProtection(moved, TProtection::prInherited));
  const std::string dacl = DaclText(moved);
  EXPECT_EQ(dacl.find("D:P"), std::string::npos) << dacl;
  // Every entry left is one passed on by the folder (ID), none of its own.
  for (size_t at = dacl.find('('); at != std::string::npos; at = dacl.find('(', at + 1))
    EXPECT_NE(dacl.substr(at, dacl.find(')', at) - at).find("ID"), std::string::npos) << dacl;
}

}  // namespace
}  // namespace zut
