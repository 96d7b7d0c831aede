// The platform interface on the real Windows API. Only this folder includes <windows.h>.
#pragma once

#include "platform/platform.h"

namespace zut {

// Made on the GUI thread at program start: it initialises COM for that thread until it ends.
class TWin32Platform : public TPlatform {
 public:
  TWin32Platform();
  ~TWin32Platform() override;
  TWin32Platform(const TWin32Platform&) = delete;
  TWin32Platform& operator=(const TWin32Platform&) = delete;

  // The window that owns message boxes, the input box and shell windows (an HWND; may be null).
  void SetOwnerWindow(void* hwnd) { Owner = hwnd; }
  void* OwnerWindow() const { return Owner; }

  // This program's file, and its command line as Windows keeps it (the program's name first).
  std::string ModulePath();
  std::string CommandLine();

  std::string GetCurrentDir() override;
  bool SetCurrentDir(const std::string& path) override;
  std::string GetWindowsDir() override;
  std::string ExpandFileName(const std::string& path) override;
  std::string AnsiToUtf8(const std::string& ansi) override;
  uint32_t GetFileAttributes(const std::string& path) override;
  bool SetFileAttributes(const std::string& path, uint32_t attributes) override;
  int64_t GetFileSize(const std::string& path) override;
  bool CreateDir(const std::string& path) override;
  bool RemoveDir(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  std::vector<TFindData> FindFiles(const std::string& pattern) override;
  std::unique_ptr<TFileStream> OpenFile(const std::string& path, TFileAccess access,
                                        TFileShare share, TFileDisposition disposition) override;
  std::string GetPrivateTempDir() override;
  bool RandomBytes(void* buffer, size_t size) override;
  bool CreateProtectedDir(const std::string& path, TProtection protection) override;
  bool SetProtection(const std::string& path, TProtection protection) override;
  std::string GetDriveLetters() override;
  int64_t DiskFree(int drive) override;
  int64_t FolderFree(const std::string& folder) override;
  std::string GetProfileString(const std::string& file, const std::string& section,
                               const std::string& key, const std::string& defaultValue,
                               size_t maxChars = 1023) override;
  std::vector<std::string> GetProfileKeys(const std::string& file,
                                          const std::string& section) override;
  std::vector<std::string> GetProfileSections(const std::string& file) override;
  bool WriteProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value) override;
  bool DeleteProfileKey(const std::string& file, const std::string& section,
                        const std::string& key) override;
  bool EraseProfileSection(const std::string& file, const std::string& section) override;
  bool RegCreateKey(TRegRoot root, const std::string& subKey) override;
  bool RegKeyExists(TRegRoot root, const std::string& subKey) override;
  bool RegSetString(TRegRoot root, const std::string& subKey, const std::string& name,
                    const std::string& value) override;
  bool RegGetString(TRegRoot root, const std::string& subKey, const std::string& name,
                    std::string& value) override;
  bool RegSetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                   uint32_t value) override;
  bool RegGetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                   uint32_t& value) override;
  bool RegDeleteKey(TRegRoot root, const std::string& subKey) override;
  bool RegDeleteValue(TRegRoot root, const std::string& subKey,
                      const std::string& name) override;
  bool RegKeyAdminOnly(TRegRoot root, const std::string& subKey) override;  // win32_security.cpp
  intptr_t ShellOpen(const std::string& file, const std::string& params,
                     const std::string& directory, int showCmd) override;
  std::unique_ptr<TShellLinkWriter> NewShellLink(const TShellLink& link) override;
  // The link file's target, arguments, folder, description and icon, through the shell (tests).
  bool ReadShellLink(const std::string& linkFile, TShellLink& link);
  bool SetTokenPrivilege(const std::string& privilegeName, bool enable) override;
  bool ExitWindows(uint32_t mode) override;
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  // 0 the arrow, -11 the hourglass, -19 the arrow with hourglass; others show the arrow.
  int SetScreenCursor(int cursor) override;
  void ProcessMessages() override;
  void YieldTimeSlice() override;

 private:
  long ComResult;  // of CoInitialize
  void* Owner = nullptr;
  int Cursor = 0;
};

}  // namespace zut
