// The host files of a POSIX system behind the platform interface, for the command-line tools.
// Paths come and go with backslashes ("\" and "/" both separate on the way in); read-only is the
// absence of the owner's write bit; names starting with a dot count as hidden. There is no
// registry, no shell and no restart: those calls fail.
#pragma once

#include "common/utf8.h"
#include "platform/platform.h"

namespace zut {

class TPosixPlatform : public TPlatform {
 public:
  // The host path for a platform path and back.
  static std::string ToHost(const std::string& path);
  static std::string FromHost(const std::string& path);
  // The system's reason for the last call of this thread that failed ("Permission denied", "No
  // space left on device", "Not a directory"), or empty; taking it clears it.
  static std::string TakeLastError();

  std::string GetCurrentDir() override;
  bool SetCurrentDir(const std::string& path) override;
  std::string GetWindowsDir() override;  // the temporary folder: the tools need no Windows
  std::string ExpandFileName(const std::string& path) override;
  std::string AnsiToUtf8(const std::string& ansi) override { return Windows1252ToUtf8(ansi); }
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
  // The temporary folder as for GetWindowsDir; the protections are modes: private 0700, program
  // files 0755, inherited leaves the mode as it is.
  std::string GetPrivateTempDir() override;
  bool RandomBytes(void* buffer, size_t size) override;
  bool CreateProtectedDir(const std::string& path, TProtection protection) override;
  bool SetProtection(const std::string& path, TProtection protection) override;
  std::string GetDriveLetters() override;
  int64_t DiskFree(int drive) override;  // 0 only: the file system of the current folder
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
  bool RegKeyAdminOnly(TRegRoot root, const std::string& subKey) override;
  intptr_t ShellOpen(const std::string& file, const std::string& params,
                     const std::string& directory, int showCmd) override;
  std::unique_ptr<TShellLinkWriter> NewShellLink(const TShellLink& link) override;
  bool SetTokenPrivilege(const std::string& privilegeName, bool enable) override;
  bool ExitWindows(uint32_t mode) override;
  // On a terminal the question goes to stderr and the answer comes from stdin; otherwise the
  // answer is the cautious one (Cancel, No, Abort) and the input box is cancelled.
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  int SetScreenCursor(int cursor) override;
  void ProcessMessages() override {}
  void YieldTimeSlice() override;

 private:
  int Cursor = 0;
};

}  // namespace zut
