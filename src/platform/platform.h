// The platform interface: everything the portable core needs from the operating system.
// Backends: win32/ (the real API), memory/ (a virtual Windows for unit tests), posix/ (host files
// for the command-line tools). Paths are Windows paths with backslashes; texts are UTF-8 (the
// Win32 backend speaks UTF-16 to Windows).
#pragma once

#include <cstdint>
#include "common/event.h"
#include <memory>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace zut {

// Windows file attribute bits.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faVolumeID = 0x08;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;
constexpr uint32_t faNormal = 0x80;
constexpr uint32_t faAnyFile = 0x3F;
// A link or junction: what is behind it is never entered by our clean-ups.
constexpr uint32_t faReparsePoint = 0x400;
// What an attribute query answers for a path that does not exist or cannot be queried.
constexpr uint32_t faInvalid = 0xFFFFFFFF;

// Message box flags and answers, with the Win32 values.
constexpr uint32_t mbOK = 0x0, mbOKCancel = 0x1, mbAbortRetryIgnore = 0x2, mbYesNoCancel = 0x3,
                   mbYesNo = 0x4, mbRetryCancel = 0x5;
// Our own button set (Windows' message box has no such pair): No and Abort, No the default.
constexpr uint32_t mbNoAbort = 0xF;
constexpr uint32_t mbButtonsMask = 0xF;
constexpr uint32_t mbIconError = 0x10, mbIconQuestion = 0x20, mbIconWarning = 0x30,
                   mbIconInformation = 0x40;
constexpr int idOK = 1, idCancel = 2, idAbort = 3, idRetry = 4, idIgnore = 5, idYes = 6, idNo = 7;
// The answer an unattended run gives to a question with these buttons: the one that changes
// nothing and stops what cannot go on (No, Cancel, Abort; OK where it is the only button).
int SafeAnswer(uint32_t flags);
// The button's name ("Yes", "Cancel", ...), for the run log.
const char* AnswerName(int answer);

// Show-window codes used with ShellOpen.
constexpr int swHide = 0, swShowNormal = 1, swShow = 5;

// Exit-Windows modes.
constexpr uint32_t ewxLogoff = 0, ewxShutdown = 1, ewxReboot = 2, ewxForce = 4;

enum class TFileAccess { faRead, faWrite, faReadWrite };
// Who else may use the file while this handle is open.
enum class TFileShare { fsExclusive, fsDenyWrite, fsDenyNone };
// fdOpenExisting fails on a missing file; fdCreateAlways creates or truncates, normal attributes.
enum class TFileDisposition { fdOpenExisting, fdCreateAlways };

enum class TRegRoot { rrLocalMachine, rrCurrentUser };

// Who may use a folder (or file), as a Windows access-control list. The two explicit forms are
// protected (nothing inherited from above) and pass themselves on to what is made inside.
enum class TProtection {
  prInherited,     // no entries of its own: what its folder passes on
  prPrivate,       // SYSTEM, Administrators and the running account: full control; no one else
  prProgramFiles,  // Administrators and SYSTEM: full control; Users: read and execute
};

struct TFindData {
  std::string Name;  // name only, without folder
  uint32_t Attributes = 0;
  int64_t Size = 0;
};

struct TShellLink {
  std::string Path;  // target
  std::string Arguments;
  std::string WorkingDirectory;
  std::string Description;
  std::string IconLocation;
  int IconIndex = 0;
  int ShowCmd = swShowNormal;
};

// One shell-link object of the shell: made with its settings once, then saved to any number of
// link files.
class TShellLinkWriter {
 public:
  virtual ~TShellLinkWriter() = default;
  // Writes the link file, replacing one of the same name; false when it cannot be saved.
  virtual bool Save(const std::string& linkFile) = 0;
};

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // Folders of the process and of the system.
  virtual std::string GetCurrentDir() = 0;  // no trailing backslash unless a drive root
  virtual bool SetCurrentDir(const std::string& path) = 0;
  virtual std::string GetWindowsDir() = 0;  // no trailing backslash unless a drive root
  // A path made absolute against the current directory ("." and ".." resolved).
  virtual std::string ExpandFileName(const std::string& path) = 0;
  // A text in the ANSI code page (the names in older sets) as UTF-8: the system's code page on
  // Win32, Windows-1252 on the other backends.
  virtual std::string AnsiToUtf8(const std::string& ansi) = 0;

  // Attributes: faInvalid for a missing path.
  virtual uint32_t GetFileAttributes(const std::string& path) = 0;
  virtual bool SetFileAttributes(const std::string& path, uint32_t attributes) = 0;
  virtual int64_t GetFileSize(const std::string& path) = 0;  // -1 when missing or a folder

  virtual bool CreateDir(const std::string& path) = 0;
  virtual bool RemoveDir(const std::string& path) = 0;  // empty folders only
  virtual bool DeleteFile(const std::string& path) = 0;
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;

  // Private folders (docs/security.md). The running account's own temporary folder, where only
  // it and the administrators may write (for SYSTEM the Windows folder's SystemTemp where there is
  // one); no trailing backslash; "" when there is none.
  virtual std::string GetPrivateTempDir() = 0;
  // Unpredictable bytes from the system's generator; false when it has none.
  virtual bool RandomBytes(void* buffer, size_t size) = 0;
  // Creates exactly this folder with the protection from its first moment; false when anything
  // of that name is there already (a folder, a file, a link), so nothing existing is ever used.
  virtual bool CreateProtectedDir(const std::string& path, TProtection protection) = 0;
  // Sets the protection of an existing file or folder; prInherited drops its own entries (a file
  // moved in then has what its new folder gives, as a copy would).
  virtual bool SetProtection(const std::string& path, TProtection protection) = 0;

  // Every entry matching a pattern such as "C:\dir\*.*" ("*" and "?" in the name part), including
  // "." and ".." where the file system reports them, with attributes and sizes.
  virtual std::vector<TFindData> FindFiles(const std::string& pattern) = 0;

  // nullptr when the file cannot be opened or created with that access and sharing.
  virtual std::unique_ptr<TFileStream> OpenFile(const std::string& path, TFileAccess access,
                                                TFileShare share, TFileDisposition disposition) = 0;

  // The letters of the machine's drives, in alphabetical order ("ACD").
  virtual std::string GetDriveLetters() = 0;
  // Free bytes on a drive: 0 the current drive, 1 A:, 2 B:, ...; -1 when the query fails.
  virtual int64_t DiskFree(int drive) = 0;
  // Free bytes on the volume that holds an existing folder (a folder may hold a mounted volume
  // of its own); -1 when the folder is missing or the query fails.
  virtual int64_t FolderFree(const std::string& folder) = 0;

  // Private profile (INI) files, with the rules of the Windows profile functions.
  // A value is cut to maxChars characters.
  virtual std::string GetProfileString(const std::string& file, const std::string& section,
                                       const std::string& key, const std::string& defaultValue,
                                       size_t maxChars = 1023) = 0;
  // The key names of a section in file order, however many (first of duplicates only).
  virtual std::vector<std::string> GetProfileKeys(const std::string& file,
                                                  const std::string& section) = 0;
  virtual std::vector<std::string> GetProfileSections(const std::string& file) = 0;
  virtual bool WriteProfileString(const std::string& file, const std::string& section,
                                  const std::string& key, const std::string& value) = 0;
  virtual bool DeleteProfileKey(const std::string& file, const std::string& section,
                                const std::string& key) = 0;
  virtual bool EraseProfileSection(const std::string& file, const std::string& section) = 0;

  // Registry: keys and string values.
  virtual bool RegCreateKey(TRegRoot root, const std::string& subKey) = 0;
  virtual bool RegKeyExists(TRegRoot root, const std::string& subKey) = 0;
  virtual bool RegSetString(TRegRoot root, const std::string& subKey, const std::string& name,
                            const std::string& value) = 0;
  virtual bool RegGetString(TRegRoot root, const std::string& subKey, const std::string& name,
                            std::string& value) = 0;
  // 32-bit number values (REG_DWORD); a value of the other kind does not read as this one.
  virtual bool RegSetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                           uint32_t value) = 0;
  virtual bool RegGetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                           uint32_t& value) = 0;
  virtual bool RegDeleteKey(TRegRoot root, const std::string& subKey) = 0;
  // Removes one value of a key; false when the key or the value is missing.
  virtual bool RegDeleteValue(TRegRoot root, const std::string& subKey,
                              const std::string& name) = 0;
  // Whether only the machine's administrators may change a key: its owner is Administrators,
  // SYSTEM, TrustedInstaller or the running account, and no entry of its access list lets anyone
  // else write it, change its access list or take it. False for a missing key, one whose
  // security cannot be read, and on a backend without access rights of its own to tell.
  virtual bool RegKeyAdminOnly(TRegRoot root, const std::string& subKey) = 0;

  // Shell: open with the default verb (result above 32 means accepted), and shell links.
  virtual intptr_t ShellOpen(const std::string& file, const std::string& params,
                             const std::string& directory, int showCmd) = 0;
  // A shell-link object with the link's target, working folder and icon (arguments, description
  // and show command only when they differ from empty and normal); nullptr when the shell-link
  // service cannot make one.
  // (Reading a link back is for tests only: the backends with links offer ReadShellLink of their
  // own, outside this interface, so that the programs do not carry it.)
  virtual std::unique_ptr<TShellLinkWriter> NewShellLink(const TShellLink& link) = 0;

  // Restart: a privilege of the process token switched on or off (false when the privilege is
  // unknown or the adjustment fails), and the exit-Windows call.
  virtual bool SetTokenPrivilege(const std::string& privilegeName, bool enable) = 0;
  virtual bool ExitWindows(uint32_t mode) = 0;

  // No one is at the screen (a silent run): a question is not shown but gets its SafeAnswer at
  // once, the input box counts as cancelled, and the installation starts no program.
  bool Unattended = false;
  // Told of every message-box question and its answer, shown or not (the run log keeps them).
  TEvent<void(const std::string& question, int answer)> OnQuestion;

  // User questions: modal message box (answer id*), input box (false when cancelled); both
  // honour Unattended and OnQuestion.
  virtual int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) = 0;
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
  // The screen cursor (0 is the default arrow); returns the previous one.
  virtual int SetScreenCursor(int cursor) = 0;

  // Keep the interface alive during long steps.
  virtual void ProcessMessages() = 0;
  virtual void YieldTimeSlice() = 0;

  // Conveniences on top of the primitives above.
  bool FileExists(const std::string& path);       // exists and is not a folder
  bool DirectoryExists(const std::string& path);  // exists and is a folder
  // FindFiles filtered as the classic find-first rule does: entries with no special attribute
  // always match; hidden, system, volume and directory entries only when their bit is in attrMask.
  std::vector<TFindData> FindMatching(const std::string& pattern, uint32_t attrMask);
};

// The backend in force for the process (the programs and the tests install it with TPlatformScope).
TPlatform& Platform();

class TPlatformScope {
 public:
  explicit TPlatformScope(TPlatform& p);
  ~TPlatformScope();
  TPlatformScope(const TPlatformScope&) = delete;
  TPlatformScope& operator=(const TPlatformScope&) = delete;

 private:
  TPlatform* Previous;
};

}  // namespace zut
