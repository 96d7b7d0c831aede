// A platform that passes every call on to another one: the base of a platform that changes what
// a few calls do (the installation journal records the changes) and leaves the rest as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zut {

// Holds no files, keys or settings of its own: a derived class overrides the calls it wants to
// change, and the others reach the inner platform with the same arguments and hand back its
// result. The redirection works one way only. When the inner platform calls one of its own
// methods, that call stays there and does not come back to an override in a derived class.
class TForwardingPlatform : public TPlatform {
 public:
  // Questions are the inner platform's: it answers them by its own Unattended and OnQuestion.
  // Unattended is copied here too, for code that reads it from the platform in force.
  explicit TForwardingPlatform(TPlatform& inner) : Inner(inner) { Unattended = inner.Unattended; }

  std::string GetCurrentDir() override { return Inner.GetCurrentDir(); }
  // The current directory is kept by the inner platform, so a relative path can be passed on as it
  // is and means the same through either object.
  bool SetCurrentDir(const std::string& path) override { return Inner.SetCurrentDir(path); }
  std::string GetWindowsDir() override { return Inner.GetWindowsDir(); }
  std::string ExpandFileName(const std::string& path) override {
    return Inner.ExpandFileName(path);
  }
  std::string AnsiToUtf8(const std::string& ansi) override { return Inner.AnsiToUtf8(ansi); }
  uint32_t GetFileAttributes(const std::string& path) override {
    return Inner.GetFileAttributes(path);
  }
  bool SetFileAttributes(const std::string& path, uint32_t attributes) override {
    return Inner.SetFileAttributes(path, attributes);
  }
  int64_t GetFileSize(const std::string& path) override { return Inner.GetFileSize(path); }
  bool CreateDir(const std::string& path) override { return Inner.CreateDir(path); }
  bool RemoveDir(const std::string& path) override { return Inner.RemoveDir(path); }
  bool DeleteFile(const std::string& path) override { return Inner.DeleteFile(path); }
  // Both names go on unexpanded; an override that notes paths for later use has to expand them
  // before the current directory can change.
  bool RenameFile(const std::string& from, const std::string& to) override {
    return Inner.RenameFile(from, to);
  }
  std::vector<TFindData> FindFiles(const std::string& pattern) override {
    return Inner.FindFiles(pattern);
  }
  // The caller owns the returned stream, but the stream comes from the inner platform. Its later
  // reads, writes and date changes do not pass through this class, so an override that must act
  // before a file changes has to do so here, at the opening.
  std::unique_ptr<TFileStream> OpenFile(const std::string& path, TFileAccess access,
                                        TFileShare share, TFileDisposition disposition) override {
    return Inner.OpenFile(path, access, share, disposition);
  }
  std::string GetPrivateTempDir() override { return Inner.GetPrivateTempDir(); }
  bool RandomBytes(void* buffer, size_t size) override { return Inner.RandomBytes(buffer, size); }
  bool CreateProtectedDir(const std::string& path, TProtection protection) override {
    return Inner.CreateProtectedDir(path, protection);
  }
  bool SetProtection(const std::string& path, TProtection protection) override {
    return Inner.SetProtection(path, protection);
  }
  std::string GetDriveLetters() override { return Inner.GetDriveLetters(); }
  int64_t DiskFree(int drive) override { return Inner.DiskFree(drive); }
  int64_t FolderFree(const std::string& folder) override { return Inner.FolderFree(folder); }
  // A default argument is chosen by the static type at the call: through TForwardingPlatform it is
  // the 1023 given here, through TPlatform the one declared there. The limit is passed on
  // explicitly, so the inner platform's own default plays no part.
  std::string GetProfileString(const std::string& file, const std::string& section,
                               const std::string& key, const std::string& defaultValue,
                               size_t maxChars = 1023) override {
    return Inner.GetProfileString(file, section, key, defaultValue, maxChars);
  }
  std::vector<std::string> GetProfileKeys(const std::string& file,
                                          const std::string& section) override {
    return Inner.GetProfileKeys(file, section);
  }
  std::vector<std::string> GetProfileSections(const std::string& file) override {
    return Inner.GetProfileSections(file);
  }
  // The inner platform does the whole edit of the file. Files it opens on the way are opened by
  // its own OpenFile, so a derived class that overrides only OpenFile does not see profile writes
  // and needs the profile methods as well.
  bool WriteProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value) override {
    return Inner.WriteProfileString(file, section, key, value);
  }
  bool DeleteProfileKey(const std::string& file, const std::string& section,
                        const std::string& key) override {
    return Inner.DeleteProfileKey(file, section, key);
  }
  bool EraseProfileSection(const std::string& file, const std::string& section) override {
    return Inner.EraseProfileSection(file, section);
  }
  bool RegCreateKey(TRegRoot root, const std::string& subKey) override {
    return Inner.RegCreateKey(root, subKey);
  }
  bool RegKeyExists(TRegRoot root, const std::string& subKey) override {
    return Inner.RegKeyExists(root, subKey);
  }
  bool RegSetString(TRegRoot root, const std::string& subKey, const std::string& name,
                    const std::string& value) override {
    return Inner.RegSetString(root, subKey, name, value);
  }
  // The caller's variable is passed by reference straight to the inner platform, which therefore
  // also decides what it holds after a failed read.
  bool RegGetString(TRegRoot root, const std::string& subKey, const std::string& name,
                    std::string& value) override {
    return Inner.RegGetString(root, subKey, name, value);
  }
  bool RegSetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                   uint32_t value) override {
    return Inner.RegSetDword(root, subKey, name, value);
  }
  bool RegGetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                   uint32_t& value) override {
    return Inner.RegGetDword(root, subKey, name, value);
  }
  bool RegDeleteKey(TRegRoot root, const std::string& subKey) override {
    return Inner.RegDeleteKey(root, subKey);
  }
  bool RegDeleteValue(TRegRoot root, const std::string& subKey, const std::string& name) override {
    return Inner.RegDeleteValue(root, subKey, name);
  }
  bool RegKeyAdminOnly(TRegRoot root, const std::string& subKey) override {
    return Inner.RegKeyAdminOnly(root, subKey);
  }
  intptr_t ShellOpen(const std::string& file, const std::string& params,
                     const std::string& directory, int showCmd) override {
    return Inner.ShellOpen(file, params, directory, showCmd);
  }
  // The writer is made by the inner platform and saves through that one. In the memory platform,
  // for example, it keeps a reference to its maker and opens the link file there, so an override
  // of OpenFile here is not reached by Save.
  std::unique_ptr<TShellLinkWriter> NewShellLink(const TShellLink& link) override {
    return Inner.NewShellLink(link);
  }
  bool SetTokenPrivilege(const std::string& privilegeName, bool enable) override {
    return Inner.SetTokenPrivilege(privilegeName, enable);
  }
  bool ExitWindows(uint32_t mode) override { return Inner.ExitWindows(mode); }
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
    return Inner.MessageBox(text, caption, flags);
  }
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    return Inner.InputQuery(caption, prompt, value);
  }
  // The inner platform's return value goes back unchanged, so code that keeps the result to
  // restore the cursor later works through the wrapper too.
  int SetScreenCursor(int cursor) override { return Inner.SetScreenCursor(cursor); }
  void ProcessMessages() override { Inner.ProcessMessages(); }
  void YieldTimeSlice() override { Inner.YieldTimeSlice(); }

 protected:
  // Not owned, and fixed at construction: the inner platform must outlive this object. Derived
  // classes use it to carry out the real call from inside an override; calling their own method
  // there instead would recurse.
  TPlatform& Inner;
};

}  // namespace zut
