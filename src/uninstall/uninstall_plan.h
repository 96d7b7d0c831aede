// What an uninstall removes, worked out before anything is touched: the uninstall log
// (uninstall.cfg) says what the installation made, the copy of install.cfg beside it says which
// files and INI entries those were. Both are trusted only while their SHA-256 is the one the
// registration under HKEY_LOCAL_MACHINE holds. Every line of the log must match what install.cfg
// could have made; a log that does not is treated as damaged and nothing is removed. Every path
// to remove is canonical and lies in the install folder or is one the log names.
#pragma once

#include <string>
#include <vector>

#include "common/exceptions.h"
#include "routines/installation_record.h"

namespace zut {

// A missing, damaged or changed uninstall log or install.cfg; the message says which and why.
ZUT_DECLARE_EXCEPTION(EUninstallLogError);

constexpr char kUninstallLogName[] = "uninstall.cfg";
constexpr char kUninstallerName[] = "uninstaller.exe";

// The INI entries the installation wrote, and whether their file may go once nothing else is in
// it.
struct TIniRemoval {
  std::string File;         // as the profile functions take it (install.cfg's "INI File")
  std::string FullPath;     // the file itself
  bool SystemFile = false;  // one of Windows' own INI files: emptied of our entries, never deleted
  struct TEntry {
    std::string Section, Identifier;
    std::vector<std::string> Values;  // what the installation may have written there
  };
  std::vector<TEntry> Entries;
};

struct TUninstallPlan {
  std::string InstallFolder;  // canonical, as the log names it
  std::string Header;
  std::vector<std::string> Shortcuts;  // "folder\name.*": the shortcut files that match
  std::vector<std::string> Files;      // exact paths; the log itself comes last
  bool HasIni = false;
  TIniRemoval Ini;
  std::vector<std::string> Folders;  // removed in this order, each only when empty
  std::string RegistryKey;           // under HKEY_LOCAL_MACHINE; empty when there is none of ours
  // The registration holds the digests of both files and they match. Without them (an
  // installation made before they were recorded, a registration since taken by another
  // installation) only what lies in the install folder is removed.
  bool Verified = false;
  std::vector<std::string> Unverified;  // what the log names outside the install folder, left

  int StepCount() const {
    return static_cast<int>(Shortcuts.size() + Files.size() + Folders.size()) + (HasIni ? 1 : 0) +
           (RegistryKey.empty() ? 0 : 1);
  }
};

// Reads installFolder\uninstall.cfg and installFolder\install.cfg. header is the text of the
// command line; when empty, install.cfg's "Header" is used. Throws EUninstallLogError, also when
// a file's digest differs from the registration's or a path to remove lies outside the install
// folder without the log naming it.
TUninstallPlan PlanUninstall(const std::string& installFolder, const std::string& header);

// The header text from the program's command line as Windows passes it: the program's path
// (quoted or not, and then possibly with blanks, since the registration does not quote it)
// followed by the header's words. modulePath is the program's own full path.
std::string HeaderFromCommandLine(const std::string& commandLine, const std::string& modulePath);

// Comparison form of a path: its canonical form (a path without one as it stands), upper-cased.
std::string PathKey(const std::string& path);

}  // namespace zut
