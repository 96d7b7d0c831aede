/*
 * Hands the removal over to a second process that runs from a copy of the program.
 * StartTemporaryCopy makes the copy and writes folder, process handle, log and header into its
 * command line; in the copy, ParseRemovalPhase reads them back and WaitForStarter uses the handle.
 * The writer and the parser share one layout and must change together.
 */
#include "uninstall/temporary_copy_win32.h"

#include <cstdint>
#include <cstdlib>

#include "common/text.h"
#include "routines/private_folder.h"
#include "ui/utf16.h"

namespace zut {

namespace {

constexpr char kPhaseSwitch[] = "/remove ";
constexpr char kCopyFolderPrefix[] = "zutun-";

using ui::Utf16;

// Owns a kernel handle.
class THandle {
 public:
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, other calls with null; folding both
  // into null lets one test cover them.
  explicit THandle(HANDLE h = nullptr) : H(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~THandle() {
    if (H) CloseHandle(H);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return H; }
  explicit operator bool() const { return H != nullptr; }

 private:
  HANDLE H;
};

// The copy, in a fresh private folder of its own: nothing another user placed lies beside it (a
// DLL of a name it loads, say).
std::string CopyToTemporaryFolder(const std::string& self) {
  const std::string folder = CreatePrivateFolder(kCopyFolderPrefix);
  if (folder.empty()) return "";
  const std::string path = folder + "\\uninstaller.exe";
  // TRUE makes the copy fail rather than overwrite an existing file.
  if (CopyFileW(Utf16(self).c_str(), Utf16(path).c_str(), TRUE)) return path;
  RemoveDirectoryW(Utf16(folder).c_str());
  return "";
}

}  // namespace

bool ParseRemovalPhase(const std::string& arguments, TRemovalPhase& phase) {
  // sizeof counts the closing zero of the array, hence the - 1: 9 bytes, 8 characters.
  if (arguments.compare(0, sizeof kPhaseSwitch - 1, kPhaseSwitch) != 0) return false;
  size_t p = sizeof kPhaseSwitch - 1;
  if (p >= arguments.size() || arguments[p] != '"') return false;
  const size_t close = arguments.find('"', p + 1);
  if (close == std::string::npos) return false;
  phase.InstallFolder = arguments.substr(p + 1, close - p - 1);
  char* end = nullptr;
  const unsigned long long handle = std::strtoull(arguments.c_str() + close + 1, &end, 10);
  phase.Starter = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
  std::string rest = end;
  const size_t open = rest.find('"');
  // Without an opening quote shut becomes npos too, so one test covers both quotes. An empty pair
  // "" passes and means no log.
  const size_t shut = open == std::string::npos ? open : rest.find('"', open + 1);
  if (shut == std::string::npos) return false;
  phase.LogFile = rest.substr(open + 1, shut - open - 1);
  // The header comes last and unquoted, so it may hold blanks and quotes of its own.
  phase.Header = rest.substr(shut + 1);
  while (!phase.Header.empty() && phase.Header.front() == ' ') phase.Header.erase(0, 1);
  return !phase.InstallFolder.empty();
}

bool StartTemporaryCopy(const std::string& self, const std::string& installFolder,
                        const std::string& header, const std::string& logFile) {
  const std::string copy = CopyToTemporaryFolder(self);
  if (copy.empty()) return false;
  const std::wstring copyName = Utf16(copy);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Held by the copy's process through inheritance: when the copy ends, its file goes.
  THandle copyFile(CreateFileW(copyName.c_str(), GENERIC_READ | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit, OPEN_EXISTING,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  HANDLE starter = nullptr;
  // GetCurrentProcess gives a pseudo handle that would mean the copy itself over there. The
  // duplicate is a real, inheritable one, good only for waiting; if it fails, the copy reads 0 and
  // does not wait.
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &starter,
                  SYNCHRONIZE, TRUE, 0);
  THandle starterHandle(starter);
  std::wstring commandLine = Utf16("\"" + copy + "\" " + kPhaseSwitch + "\"" + installFolder + "\" " +
                            DecimalText(reinterpret_cast<uintptr_t>(starter)) + " \"" +
                            logFile + "\" " + header);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // TRUE lets the copy inherit both handles under the same numbers. CreateProcessW may write into
  // the command line, so it needs a buffer of its own.
  if (!CreateProcessW(copyName.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &si, &pi)) {
    // When copyFile is open, closing it deletes the file; only without it is an explicit delete
    // needed.
    if (!copyFile) DeleteFileW(copyName.c_str());
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

void WaitForStarter(const TRemovalPhase& phase) {
  if (!phase.Starter) return;
  // After 30 seconds the removal goes on even if the starter still runs. The handle is closed
  // next, so call this once per phase.
  WaitForSingleObject(phase.Starter, 30000);
  CloseHandle(phase.Starter);
}

bool InTemporaryCopyFolder(const std::string& self) {
  return IsPrivateFolder(ExcludeTrailingBackslash(ExtractFilePath(self)), kCopyFolderPrefix);
}

void RemoveAtNextStart(const std::string& path) {
  // A null target means delete. Windows works through these requests in order and removes only
  // empty folders, so ask for a file before its folder.
  MoveFileExW(Utf16(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace zut
