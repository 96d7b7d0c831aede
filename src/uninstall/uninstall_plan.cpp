#include "uninstall/uninstall_plan.h"

#include <algorithm>
#include <set>
#include <utility>

#include "routines/file_routines.h"
#include "common/text.h"
#include "config/setup_config.h"
#include "platform/platform.h"
#include "config/install_entries.h"

namespace zut {

namespace {

// Windows' own INI files: an uninstall takes its entries out of them but never deletes them.
constexpr const char* kSystemIniFiles[] = {"WIN.INI",     "SYSTEM.INI",   "CONTROL.INI",
                                           "PROGMAN.INI", "PROTOCOL.INI", "WINFILE.INI",
                                           "DOSAPP.INI",  "MOUSE.INI"};

// Shortcut folders the installation only ever adds to: never removed, even when empty.
constexpr const char* kShortcutRoots[] = {"\\Start Menu\\Programs\\Startup",
                                          "\\Start Menu\\Programs", "\\Start Menu", "\\Desktop"};

// Runs of backslashes made one (keeping a leading "\\"), the trailing one dropped unless it
// follows a drive.
std::string TidyPath(const std::string& path) {
  std::string r;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' && i > 1 && path[i - 1] == '\\') continue;
    if (path[i] == '\\' && i == 1 && path[0] == '\\') {
      r += '\\';
      continue;
    }
    r += path[i];
  }
  if (r.size() > 1 && r.back() == '\\' && !(r.size() == 3 && r[1] == ':')) r.pop_back();
  return r;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool StartsWith(const std::string& s, const std::string& head) {
  return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

struct TDirectory {
  std::string Key;     // upper-cased
  std::string Folder;  // as the installation formed it
  bool Sub = false;    // a "<SUB" or "<ALT" folder, whose files the log names one by one
};

// The folders of [Directories], resolved as the installation resolved them.
std::vector<TDirectory> ResolveDirectories(const TStrings& list, const std::string& destination) {
  TFolderBase base;
  base.WindowsFolder = GetWindowsFolder();
  base.SystemDrive = base.WindowsFolder.substr(0, 3);
  base.Destination = destination;
  std::vector<TDirectory> r;
  for (const std::string& text : list) {
    const TDirectoryEntry entry = ParseDirectoryEntry(text);
    r.push_back({UpperCase(entry.Key), ResolveDirectory(entry, base),
                 ClassifyDirectoryKey(entry.Key) == TDirectoryKind::dkSub});
  }
  return r;
}

// The file entries of both lists: which of them a run copied depends on a choice (the network
// install) that the log does not keep.
std::vector<TFileEntry> FileEntries(const TSetupSettings& s) {
  std::vector<TFileEntry> r;
  for (const TStrings* list : {&s.FileList, &s.WorkStationList})
    for (const std::string& text : *list) {
      TFileEntry e = ParseFileEntry(text);
      e.Key = UpperCase(e.Key);
      if (!e.Name.empty()) r.push_back(std::move(e));
    }
  return r;
}

void AddOnce(std::vector<std::string>& list, std::set<std::string>& seen, const std::string& path) {
  if (seen.insert(PathKey(path)).second) list.push_back(path);
}

int Depth(const std::string& path) {
  return static_cast<int>(std::count(path.begin(), path.end(), '\\'));
}

class TPlanner {
 public:
  TPlanner(const std::string& installFolder, const std::string& header)
      : OwnFolder(TidyPath(installFolder)), CommandLineHeader(header) {}

  TUninstallPlan Make() {
    TPlatform& os = Platform();
    Log = OwnFolder + "\\" + kUninstallLogName;
    const std::string cfg = OwnFolder + "\\install.cfg";
    if (!os.FileExists(Log)) Fail("the uninstall log " + Log + " is missing");
    if (!os.FileExists(cfg))
      Fail("the installation's copy of install.cfg is missing (" + cfg + ")");

    TMainScreenLook look = DesignMainScreenLook();
    TEndChoices choices;
    Settings.SourceFolder = OwnFolder + "\\";
    ReadSetupConfig(Settings, look, choices, [] {});
    Plan.Header = CommandLineHeader.empty() ? look.Setup_Header.Caption : CommandLineHeader;

    const std::vector<std::string> unins = os.GetProfileKeys(Log, "UNINS");
    FindInstallFolder(unins);
    Directories = ResolveDirectories(Settings.DirectoryList, Plan.InstallFolder);
    Files = FileEntries(Settings);
    Win = GetWindowsFolder();

    for (const std::string& line : unins) ClassifyLine(line);
    for (const std::string& line : os.GetProfileKeys(Log, "Folders")) AddShortcutFolder(line);
    AddInstallFolderFiles();
    AddInstallSubFolders();
    std::stable_sort(
        Plan.Folders.begin(), Plan.Folders.end(),
        [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
    Plan.Folders.push_back(Plan.InstallFolder);
    PlanRegistryKey();
    return std::move(Plan);
  }

 private:
  [[noreturn]] void Fail(const std::string& why) {
    throw EUninstallLogError("Cannot uninstall: " + why + ".\r\nNothing was removed.");
  }
  [[noreturn]] void Unmatched(const std::string& line) {
    Fail("the uninstall log " + Log + " is damaged: it names \"" + line +
         "\", which does not match the installation's install.cfg");
  }

  // The "folder\*.*" line of the install folder: it must name the folder the log lies in.
  void FindInstallFolder(const std::vector<std::string>& unins) {
    for (const std::string& line : unins)
      if (EndsWith(line, "\\*.*") &&
          PathKey(line.substr(0, line.size() - 4)) == PathKey(OwnFolder)) {
        Plan.InstallFolder = ExcludeTrailingBackslash(line.substr(0, line.size() - 4));
        InstallLine = line;
        return;
      }
    Fail("the uninstall log " + Log + " does not name its own folder " + OwnFolder);
  }

  void ClassifyLine(const std::string& line) {
    if (line == InstallLine) return;
    if (EndsWith(line, ".*")) {
      if (!IsShortcutLine(line)) Unmatched(line);
      AddOnce(Plan.Shortcuts, ShortcutsSeen, TidyPath(line));
      return;
    }
    if (!Settings.IniFileName.empty() &&
        PathKey(line) == PathKey(Win + "\\" + Settings.IniFileName)) {
      PlanIni();
      return;
    }
    if (!IsSubFolderFile(line)) Unmatched(line);
    AddOnce(Plan.Files, FilesSeen, TidyPath(line));
  }

  // The longest shortcut root that holds path (or is path), or empty.
  std::string ShortcutRoot(const std::string& path) const {
    for (const char* root : kShortcutRoots) {
      const std::string key = PathKey(Win + root);
      const std::string p = PathKey(path);
      if (p == key || StartsWith(p, key + "\\")) return Win + root;
    }
    return "";
  }

  // "root\[folder\]name.*" with name one of the [Desktop] entries, root a shortcut folder.
  bool IsShortcutLine(const std::string& line) const {
    const std::string name = ExtractFileName(line.substr(0, line.size() - 2));
    if (name.empty() || name.find_first_of("*?") != std::string::npos) return false;
    if (ShortcutRoot(ExtractFilePath(line)).empty()) return false;
    for (const std::string& text : Settings.DesktopList)
      if (SameText(ParseShortcutEntry(text).Name, name)) return true;
    return false;
  }

  // "folder\name" with folder a "<SUB" or "<ALT" folder and name one of its file entries.
  bool IsSubFolderFile(const std::string& line) const {
    const std::string folder = PathKey(ExtractFilePath(line));
    const std::string name = ExtractFileName(line);
    for (const TDirectory& d : Directories) {
      if (!d.Sub || PathKey(d.Folder) != folder) continue;
      for (const TFileEntry& f : Files)
        if (f.Key == d.Key && SameText(f.Name, name)) return true;
    }
    return false;
  }

  // A program folder: removed when empty, with the levels of its name (a folder name may hold
  // backslashes), but never a shortcut root itself.
  void AddShortcutFolder(const std::string& line) {
    const std::string root = ShortcutRoot(line);
    if (root.empty()) Unmatched(line);
    for (std::string f = TidyPath(line); PathKey(f).size() > PathKey(root).size();
         f = TidyPath(ExtractFilePath(f)))
      AddOnce(Plan.Folders, FoldersSeen, f);
  }

  // The files the installation put into the install folder itself: the file entries of every
  // directory that is the install folder, the installer copies, the uninstaller, the log last.
  void AddInstallFolderFiles() {
    const std::string install = PathKey(Plan.InstallFolder);
    for (const TDirectory& d : Directories) {
      if (PathKey(d.Folder) != install) continue;
      for (const TFileEntry& f : Files)
        if (f.Key == d.Key) AddOnce(Plan.Files, FilesSeen, Plan.InstallFolder + "\\" + f.Name);
    }
    for (const char* name : {"install.exe", "install.cfg", kUninstallerName, kUninstallLogName})
      AddOnce(Plan.Files, FilesSeen, Plan.InstallFolder + "\\" + name);
    // The log goes last, so that an uninstall that stops half way can be run again.
    const std::string log = PathKey(Plan.InstallFolder + "\\" + kUninstallLogName);
    std::stable_partition(Plan.Files.begin(), Plan.Files.end(),
                          [&](const std::string& f) { return PathKey(f) != log; });
  }

  // Sub-folders made inside the install folder, with the levels between them and it.
  void AddInstallSubFolders() {
    TPlatform& os = Platform();
    const std::string install = PathKey(os.ExpandFileName(Plan.InstallFolder));
    for (const TDirectory& d : Directories) {
      if (!d.Sub) continue;
      for (std::string f = TidyPath(os.ExpandFileName(d.Folder));
           StartsWith(PathKey(f), install + "\\"); f = TidyPath(ExtractFilePath(f)))
        AddOnce(Plan.Folders, FoldersSeen, f);
    }
  }

  // The entries of [INI - Setup] that the installation wrote: those whose value key is one of
  // the directory keys.
  void PlanIni() {
    if (Plan.HasIni) return;
    Plan.HasIni = true;
    TIniRemoval& ini = Plan.Ini;
    ini.File = Settings.IniFileName;
    ini.FullPath = ExtractFilePath(ini.File).empty() ? Win + "\\" + ini.File : ini.File;
    for (const char* name : kSystemIniFiles)
      if (SameText(ExtractFileName(ini.File), name)) ini.SystemFile = true;
    for (const std::string& text : Settings.IniSetupList) {
      const TIniEntry entry = ParseIniEntry(text);
      TIniRemoval::TEntry e{entry.Section, entry.Identifier, {}};
      for (const TDirectory& d : Directories)
        if (d.Key == UpperCase(entry.Value.Key))
          e.Values.push_back(d.Folder + "\\" + entry.Value.FilePart);
      if (!e.Values.empty()) ini.Entries.push_back(std::move(e));
    }
  }

  // The registration goes only when it is this installation's: its command names our folder.
  void PlanRegistryKey() {
    if (Plan.Header.empty()) return;
    const std::string key = kUninstallKeyPrefix + Plan.Header;
    std::string command;
    if (!Platform().RegGetString(TRegRoot::rrLocalMachine, key, "UninstallString", command)) return;
    const std::string own = PathKey(Plan.InstallFolder + "\\" + kUninstallerName);
    std::string program = command;
    if (!program.empty() && program[0] == '"')
      program = program.substr(1, program.find('"', 1) - 1);
    if (StartsWith(PathKey(program), own) &&
        (program.size() == own.size() || PathKey(program)[own.size()] == ' '))
      Plan.RegistryKey = key;
  }

  std::string OwnFolder, CommandLineHeader, Log, InstallLine, Win;
  TSetupSettings Settings;
  std::vector<TDirectory> Directories;
  std::vector<TFileEntry> Files;
  std::set<std::string> ShortcutsSeen, FilesSeen, FoldersSeen;
  TUninstallPlan Plan;
};

}  // namespace

std::string PathKey(const std::string& path) { return UpperCase(TidyPath(path)); }

TUninstallPlan PlanUninstall(const std::string& installFolder, const std::string& header) {
  return TPlanner(installFolder, header).Make();
}

std::string HeaderFromCommandLine(const std::string& commandLine, const std::string& modulePath) {
  std::string s = commandLine;
  size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  size_t end;
  if (start < s.size() && s[start] == '"') {
    end = s.find('"', start + 1);
    end = end == std::string::npos ? s.size() : end + 1;
  } else if (!modulePath.empty() && SameText(s.substr(start, modulePath.size()), modulePath)) {
    end = start + modulePath.size();
  } else {
    // A program named otherwise (relative, short name): up to the first ".exe" that ends a word,
    // else up to the first blank.
    const std::string upper = UpperCase(s);
    end = std::string::npos;
    for (size_t p = upper.find(".EXE", start); p != std::string::npos;
         p = upper.find(".EXE", p + 1))
      if (p + 4 == s.size() || s[p + 4] == ' ' || s[p + 4] == '\t') {
        end = p + 4;
        break;
      }
    if (end == std::string::npos) end = std::min(s.size(), s.find_first_of(" \t", start));
  }
  std::string header = s.substr(end);
  while (!header.empty() && (header.front() == ' ' || header.front() == '\t')) header.erase(0, 1);
  while (!header.empty() && (header.back() == ' ' || header.back() == '\t')) header.pop_back();
  return header;
}

}  // namespace zut
