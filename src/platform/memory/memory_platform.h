// A small virtual Windows for fast, deterministic unit tests: drives, folders and files with
// attributes and dates, free space, sharing rules, profile files, a registry tree, recorded shell
// actions, scripted user questions and injected faults.
#pragma once

#include <cstdint>
#include "common/event.h"
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "platform/platform.h"

namespace zut {

// Raised by the scripted question boxes for a question the test did not expect. Deliberately not
// a zut::Exception, so code under test that handles its own errors does not swallow it.
class EUnexpectedQuestion : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct TMemoryNode;
struct TMemoryState;

class TMemoryPlatform : public TPlatform {
 public:
  // Drive C: with 1 GiB free, current directory C:\, Windows directory C:\WINDOWS.
  TMemoryPlatform();
  ~TMemoryPlatform() override;
  TMemoryPlatform(const TMemoryPlatform&) = delete;
  TMemoryPlatform& operator=(const TMemoryPlatform&) = delete;

  // --- Set-up and inspection for tests ---
  void AddDrive(char letter, int64_t freeBytes);
  void SetDiskFree(char letter, int64_t freeBytes);  // 0: the disk is full
  void SetWindowsDir(const std::string& path);       // created when missing
  // Creates the file and any missing folders; the file's bytes do not consume free space.
  void AddFile(const std::string& path, const std::vector<uint8_t>& bytes,
               uint32_t attributes = faArchive);
  void AddFile(const std::string& path, const std::string& text, uint32_t attributes = faArchive);
  void AddDir(const std::string& path);  // with any missing parents
  // The bytes of a file; throws std::runtime_error when it does not exist.
  std::vector<uint8_t> FileBytes(const std::string& path);
  std::string FileText(const std::string& path);
  // The last-write date of a file or folder (MS-DOS packed); throws when it does not exist.
  int32_t FileDate(const std::string& path);
  // Names in a folder (no "." or ".."), in listing order; throws when the folder is missing.
  std::vector<std::string> ListFolder(const std::string& path);
  // Every file below a folder as full paths, depth first in listing order.
  std::vector<std::string> ListTree(const std::string& path);
  // The date new writes stamp on files (MS-DOS packed local date and time).
  void SetNow(int32_t dosDateTime);

  // --- Accounts and access control ---
  // The running account (owner of what is made from now on); "SYSTEM" for the system account.
  void SetAccount(const std::string& account);
  // The account's own temporary folder, made at construction.
  std::string TempDir = "C:\\Users\\Admin\\AppData\\Local\\Temp";
  // The generator behind RandomBytes: the same seed gives the same bytes; RandomFails refuses.
  uint64_t RandomSeed = 0x5EED;
  bool RandomFails = false;
  // What a file or folder's access-control list holds; throws when it does not exist.
  struct TAccess {
    TProtection Protection = TProtection::prInherited;  // prInherited: the volume's own
    bool OwnEntries = false;  // set by CreateProtectedDir or SetProtection, not passed on
    std::string Owner;
  };
  TAccess AccessOf(const std::string& path);
  // Every protection asked for, in order: "create PATH private", "set PATH inherited", ... (the
  // path in full; "private", "program files" or "inherited").
  std::vector<std::string> ProtectionRequests;

  // --- Fault injection (by path, also for files created later) ---
  void SetReadError(const std::string& path, bool on = true);  // Read returns -1
  void SetLocked(const std::string& path, bool on = true);     // as if open elsewhere, exclusively
  int OpenHandleCount(const std::string& path);
  // A registry key whose access list lets standard users write it (its subkeys inherit that).
  void SetRegKeyOpenToUsers(TRegRoot root, const std::string& subKey, bool on = true);
  // The registry refuses to create keys, or to write values of this name (any key).
  bool RegCreateKeyFails = false;
  std::string RegSetStringFailsFor;
  // I/O points: every file create (an open for writing), write, rename, delete and attribute
  // change, every folder create and remove, every profile write and every registry change.
  // FailIoPoint(n) makes the n-th point from now on fail, once; IoPoints() counts them from the
  // last FailIoPoint call (0: none fails).
  void FailIoPoint(int64_t n);
  int64_t IoPoints() const;
  // The whole registry as text, one "KEY" or "KEY: name=value" line each, in key order.
  std::string RegistryText() const;

  // --- Recorded actions ---
  struct TLaunch {
    std::string File, Params, Directory;
    int ShowCmd = 0;
  };
  std::vector<TLaunch> Launches;
  intptr_t ShellOpenResult = 42;
  std::vector<uint32_t> ExitWindowsCalls;
  // The privileges the system knows (others fail the look-up) and those switched on now.
  std::set<std::string> KnownPrivileges{"SeShutdownPrivilege"};
  std::set<std::string> EnabledPrivileges;
  bool AdjustPrivilegeResult = true;
  bool ExitWindowsResult = true;
  // The restart calls in order: "privilege NAME on|off", "exit MODE".
  std::vector<std::string> RestartLog;
  int ProcessMessagesCount = 0;
  int YieldCount = 0;
  int Cursor = 0;
  // Runs inside ProcessMessages, so a test can act "while the screen is alive".
  TEvent<void()> OnProcessMessages;
  // Every shell link written, by full link path, and the full paths in the order of the saves.
  std::map<std::string, TShellLink> Links;
  std::vector<std::string> LinkSaves;
  // How many shell-link objects were made; set ShellLinkFails to refuse making them.
  int ShellLinkObjects = 0;
  bool ShellLinkFails = false;

  // --- Scripted questions: each expected in order with its answer ---
  void ExpectMessage(const std::string& text, int answer);
  void ExpectMessage(const std::string& text, const std::string& caption, uint32_t flags,
                     int answer);
  // An input box: answered with value (when ok) or cancelled.
  void ExpectInput(const std::string& prompt, bool ok, const std::string& value = "");
  // Questions asked so far, as "caption: text" (message boxes) or "caption: prompt" (input boxes).
  std::vector<std::string> Asked;
  // Questions that were not expected, or asked while nothing was expected.
  std::vector<std::string> Unexpected;
  // Expected questions not asked yet.
  size_t PendingQuestions() const { return Script.size(); }
  // When set, answers the message boxes asked while no question is expected (for tests that
  // cannot know every question in advance); they are still recorded in Asked.
  TEvent<int(const std::string& text)> AnswerUnexpected;

  // --- TPlatform ---
  std::string GetCurrentDir() override;
  bool SetCurrentDir(const std::string& path) override;
  std::string GetWindowsDir() override;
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
  // Keys below HKEY_LOCAL_MACHINE are the administrators' alone, as Windows makes them, unless a
  // test opens one (and what it makes below) to others with SetRegKeyOpenToUsers.
  bool RegKeyAdminOnly(TRegRoot root, const std::string& subKey) override;
  intptr_t ShellOpen(const std::string& file, const std::string& params,
                     const std::string& directory, int showCmd) override;
  std::unique_ptr<TShellLinkWriter> NewShellLink(const TShellLink& link) override;
  // A link saved by NewShellLink's writer, as it was saved.
  bool ReadShellLink(const std::string& linkFile, TShellLink& link);
  bool SetTokenPrivilege(const std::string& privilegeName, bool enable) override;
  bool ExitWindows(uint32_t mode) override;
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  int SetScreenCursor(int cursor) override;
  void ProcessMessages() override;
  void YieldTimeSlice() override;

 private:
  struct TQuestion {
    bool Input = false;
    std::string Text;  // message text or input prompt
    std::optional<std::string> Caption;
    std::optional<uint32_t> Flags;
    int Answer = 0;
    bool InputOk = false;
    std::string InputValue;
  };
  struct TRegKey {
    std::map<std::string, std::pair<std::string, std::string>> Values;  // by upper-cased name
    std::map<std::string, std::pair<std::string, uint32_t>> Dwords;     // by upper-cased name
  };

  std::shared_ptr<TMemoryNode> Lookup(const std::string& path);
  std::shared_ptr<TMemoryNode> ParentOf(const std::string& fullPath, std::string& name);
  [[noreturn]] void Unasked(const std::string& what);
  std::string RegPath(TRegRoot root, const std::string& subKey);

  std::shared_ptr<TMemoryState> State;
  std::string CurrentDir = "C:\\";
  std::string WindowsDir = "C:\\WINDOWS";
  std::vector<TQuestion> Script;
  std::map<std::string, TRegKey> Registry;  // by upper-cased "ROOT\KEY\SUBKEY"
  std::set<std::string> RegKeysOpenToUsers;  // the same
};

}  // namespace zut
