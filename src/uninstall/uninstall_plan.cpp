#include "uninstall/uninstall_plan.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "common/canonical_path.h"
#include "common/text.h"
#include "config/install_entries.h"
#include "config/setup_config.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "routines/file_routines.h"

namespace zut {

namespace {

// Windows' own INI files: an uninstall takes its entries out of them but never deletes them.
constexpr const char* kSystemIniFiles[] = {"WIN.INI",     "SYSTEM.INI",   "CONTROL.INI",
                                           "PROGMAN.INI", "PROTOCOL.INI", "WINFILE.INI",
                                           "DOSAPP.INI",  "MOUSE.INI"};

// Shortcut folders the installation only ever adds to: never removed, even when empty.
constexpr const char* kShortcutRoots[] = {"\\Start Menu\\Programs\\Startup",
                                          "\\Start Menu\\Programs", "\\Start Menu", "\\Desktop"};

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
      : OwnFolder(CanonicalPath(installFolder)), CommandLineHeader(header) {}

  TUninstallPlan Make() {
    TPlatform& os = Platform();
    if (OwnFolder.empty()) Fail("its folder is not a plain full path");
    Log = OwnFolder + "\\" + kUninstallLogName;
    Config = OwnFolder + "\\install.cfg";
    if (!os.FileExists(Log)) Fail("the uninstall log " + Log + " is missing");
    if (!os.FileExists(Config))
      Fail("the installation's copy of install.cfg is missing (" + Config + ")");
    // Held open from here until the plan is made, others kept from writing them: what is read is
    // what the digests check.
    HeldLog = Hold(Log);
    HeldConfig = Hold(Config);

    TMainScreenLook look = DesignMainScreenLook();
    TEndChoices choices;
    Settings.SourceFolder = OwnFolder + "\\";
    ReadSetupConfig(Settings, look, choices, [] {});
    Plan.Header = CommandLineHeader.empty() ? look.Setup_Header.Caption : CommandLineHeader;

    const TConfigFile log(Log);
    const std::vector<std::string> unins = log.Keys("UNINS");
    FindInstallFolder(unins);
    FindRegistration();
    CheckDigests();
    Directories = ResolveDirectories(Settings.DirectoryList, Plan.InstallFolder);
    Files = FileEntries(Settings);
    Win = GetWindowsFolder();

    for (const std::string& line : unins) ClassifyLine(line);
    for (const std::string& line : log.Keys("Folders")) AddShortcutFolder(line);
    for (const std::string& line : log.Keys(kMadeFoldersSection)) AddMadeRoot(line);
    AddInstallFolderFiles();
    AddInstallSubFolders();
    std::stable_sort(
        Plan.Folders.begin(), Plan.Folders.end(),
        [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
    Plan.Folders.push_back(Plan.InstallFolder);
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

  std::unique_ptr<TFileStream> Hold(const std::string& file) {
    auto f = Platform().OpenFile(file, TFileAccess::faRead, TFileShare::fsDenyWrite,
                                 TFileDisposition::fdOpenExisting);
    if (!f) Fail(file + " cannot be read");
    return f;
  }

  // The "folder\*.*" line of the install folder: it must name the folder the log lies in.
  void FindInstallFolder(const std::vector<std::string>& unins) {
    for (const std::string& line : unins)
      if (EndsWith(line, "\\*.*") &&
          PathKey(line.substr(0, line.size() - 4)) == PathKey(OwnFolder)) {
        Plan.InstallFolder = OwnFolder;
        InstallLine = line;
        return;
      }
    Fail("the uninstall log " + Log + " does not name its own folder " + OwnFolder);
  }

  // The registration is this installation's when its command names our folder's uninstaller.
  void FindRegistration() {
    if (Plan.Header.empty()) return;
    const std::string key = kUninstallKeyPrefix + Plan.Header;
    std::string command;
    if (Platform().RegGetString(TRegRoot::rrLocalMachine, key, "UninstallString", command) &&
        NamesProgram(command, Plan.InstallFolder + "\\" + kUninstallerName))
      Plan.RegistryKey = key;
  }

  // A command starts the program: its quoted first word, or (unquoted, as older registrations
  // are) the words up to a blank.
  static bool NamesProgram(const std::string& command, const std::string& program) {
    const std::string own = PathKey(program);
    if (!command.empty() && command[0] == '"')
      return PathKey(command.substr(1, command.find('"', 1) - 1)) == own;
    for (size_t end = command.find(' ');; end = command.find(' ', end + 1)) {
      if (PathKey(command.substr(0, end)) == own) return true;
      if (end == std::string::npos) return false;
    }
  }

  // Both files as the installation left them, by the digests only administrators can write; a
  // registration with neither (made before they were recorded) leaves the plan unverified.
  void CheckDigests() {
    std::string logDigest, configDigest;
    auto read = [&](const char* name, std::string& value) {
      return !Plan.RegistryKey.empty() &&
             Platform().RegGetString(TRegRoot::rrLocalMachine, Plan.RegistryKey, name, value);
    };
    const bool hasLog = read(kUninstallLogDigestValue, logDigest);
    const bool hasConfig = read(kInstallCfgDigestValue, configDigest);
    const std::string where = "HKEY_LOCAL_MACHINE\\" + Plan.RegistryKey;
    if (hasLog != hasConfig) Fail("the registration " + where + " holds only one of its digests");
    if (!hasLog) {
      // Then "inside the install folder" must not mean a whole drive.
      if (Plan.InstallFolder.back() == '\\' ||
          (StartsWith(Plan.InstallFolder, "\\\\") && Depth(Plan.InstallFolder) == 3))
        Fail("its registration holds no digests of its files, and its install folder is a root");
      return;
    }
    auto check = [&](const std::string& file, TFileStream& held, const std::string& digest) {
      if (digest.size() != 64 || !SameText(StreamSha256Text(held), digest))
        Fail(file + " was changed after the installation: its SHA-256 is not the one " + where +
             " holds");
    };
    check(Log, *HeldLog, logDigest);
    check(Config, *HeldConfig, configDigest);
    Plan.Verified = true;
  }

  // A path to remove, canonical: in the install folder, or named by the log itself (log) and
  // then only when the log is verified. False when it stays (listed as unverified); a path with
  // no canonical form, or one from install.cfg that leaves the install folder, fails the plan.
  bool Admit(const std::string& path, bool log, std::string& canonical) {
    canonical = CanonicalPath(path);
    if (canonical.empty())
      Fail("the installation names \"" + path + "\", which is not a plain full path");
    if (PathIsInside(canonical, Plan.InstallFolder) || (log && Plan.Verified)) return true;
    if (!log)
      Fail("install.cfg names \"" + path + "\", which lies outside the install folder " +
           Plan.InstallFolder);
    if (UnverifiedSeen.insert(PathKey(canonical)).second) Plan.Unverified.push_back(canonical);
    return false;
  }

  void ClassifyLine(const std::string& line) {
    if (line == InstallLine) return;
    std::string path;
    if (EndsWith(line, ".*")) {
      if (!IsShortcutLine(line)) Unmatched(line);
      if (Admit(line.substr(0, line.size() - 2), true, path))
        AddOnce(Plan.Shortcuts, ShortcutsSeen, path + ".*");
      return;
    }
    if (!Settings.IniFileName.empty() &&
        PathKey(line) == PathKey(Win + "\\" + Settings.IniFileName)) {
      PlanIni();
      return;
    }
    if (!IsSubFolderFile(line)) Unmatched(line);
    if (Admit(line, true, path)) AddOnce(Plan.Files, FilesSeen, path);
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
    const std::string path = CanonicalPath(line);
    const std::string folder = PathKey(ExtractFilePath(path));
    const std::string name = ExtractFileName(path);
    for (const TDirectory& d : Directories) {
      if (path.empty() || !d.Sub || PathKey(d.Folder) != folder) continue;
      for (const TFileEntry& f : Files)
        if (f.Key == d.Key && SameText(f.Name, name)) return true;
    }
    return false;
  }

  // A program folder: removed when empty, with the levels of its name (a folder name may hold
  // backslashes), but never a shortcut root itself.
  void AddShortcutFolder(const std::string& line) {
    const std::string root = ShortcutRoot(line);
    std::string folder;
    if (root.empty()) Unmatched(line);
    if (!Admit(line, true, folder)) return;
    for (std::string f = folder; PathKey(f).size() > PathKey(root).size();
         f = CanonicalPath(ExtractFilePath(f)))
      AddOnce(Plan.Folders, FoldersSeen, f);
  }

  // A shortcut root that the installation made (Windows today has no Start Menu in its own
  // folder): it goes too, once it is empty.
  void AddMadeRoot(const std::string& line) {
    const std::string root = ShortcutRoot(line);
    if (root.empty() || PathKey(line) != PathKey(root)) Unmatched(line);
    std::string folder;
    if (Admit(line, true, folder)) AddOnce(Plan.Folders, FoldersSeen, folder);
  }

  // The files the installation put into the install folder itself: the file entries of every
  // directory that is the install folder, the installer copies, the uninstaller, the log last.
  void AddInstallFolderFiles() {
    const std::string install = PathKey(Plan.InstallFolder);
    std::string path;
    for (const TDirectory& d : Directories) {
      if (PathKey(d.Folder) != install) continue;
      for (const TFileEntry& f : Files)
        if (f.Key == d.Key && Admit(Plan.InstallFolder + "\\" + f.Name, false, path))
          AddOnce(Plan.Files, FilesSeen, path);
    }
    for (const char* name : {"install.exe", "install.cfg", kUninstallerName, kUninstallLogName})
      AddOnce(Plan.Files, FilesSeen, CanonicalPath(Plan.InstallFolder + "\\" + name));
    // The log goes last, so that an uninstall that stops half way can be run again.
    const std::string log = PathKey(Log);
    std::stable_partition(Plan.Files.begin(), Plan.Files.end(),
                          [&](const std::string& f) { return PathKey(f) != log; });
  }

  // Sub-folders made inside the install folder, with the levels between them and it.
  void AddInstallSubFolders() {
    for (const TDirectory& d : Directories) {
      if (!d.Sub) continue;
      for (std::string f = CanonicalPath(d.Folder); PathIsInside(f, Plan.InstallFolder);
           f = CanonicalPath(ExtractFilePath(f)))
        AddOnce(Plan.Folders, FoldersSeen, f);
    }
  }

  // The entries of [INI - Setup] that the installation wrote: those whose value key is one of
  // the directory keys.
  void PlanIni() {
    if (Plan.HasIni) return;
    TIniRemoval& ini = Plan.Ini;
    ini.File = Settings.IniFileName;
    if (!Admit(ExtractFilePath(ini.File).empty() ? Win + "\\" + ini.File : ini.File, true,
               ini.FullPath))
      return;
    Plan.HasIni = true;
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

  std::string OwnFolder, CommandLineHeader, Log, Config, InstallLine, Win;
  std::unique_ptr<TFileStream> HeldLog, HeldConfig;
  TSetupSettings Settings;
  std::vector<TDirectory> Directories;
  std::vector<TFileEntry> Files;
  std::set<std::string> ShortcutsSeen, FilesSeen, FoldersSeen, UnverifiedSeen;
  TUninstallPlan Plan;
};

}  // namespace

std::string PathKey(const std::string& path) {
  const std::string canonical = CanonicalPath(path);
  return UpperCase(canonical.empty() ? path : canonical);
}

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
