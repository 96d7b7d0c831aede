#include "wizard/install_run.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <set>
#include <utility>

#include "common/exceptions.h"
#include "common/sorted_order.h"
#include "common/text.h"
#include "config/install_entries.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "routines/file_routines.h"
#include "routines/installation_record.h"
#include "routines/run_log.h"
#include "wizard/install_journal.h"
#include "wizard/install_plan.h"
#include "wizard/install_space.h"

namespace zut {

namespace {

// A profile file written entry by entry; every failure is the run's end.
class TProfileWriter {
 public:
  explicit TProfileWriter(std::string file) : File(std::move(file)) {}
  void Write(const std::string& section, const std::string& key, const std::string& value) {
    if (!Platform().WriteProfileString(File, section, key, value)) Fail();
    RunLog().Line({"INI: ", File, " [", section, "] ", key, "=", value});
  }
  void EraseSection(const std::string& section) {
    if (!Platform().EraseProfileSection(File, section)) Fail();
  }
  const std::string File;

 private:
  [[noreturn]] void Fail() { throw Exception(FormatMessage1("Unable to write to %s", File)); }
};

// The uninstall log, one of the programs' own files (UTF-8), written whole: once when it is
// opened, so that an install folder that takes no file stops the run before anything is copied,
// and again when the run's changes are done. Its own sections are kept apart from the rest of
// the file and their entries appended as they come, each name once: linear in the entries.
class TUninstallLog {
 public:
  explicit TUninstallLog(std::string file) : Config(std::move(file)) {
    for (const char* name : {"UNINS", "Folders"}) Config.EraseSection(name);
  }
  const std::string& Path() const { return Config.Path(); }
  void Write(const std::string& section, const std::string& key, const std::string& value) {
    auto s = std::find_if(Sections.begin(), Sections.end(),
                          [&](const TSection& x) { return SameText(x.Name, section); });
    if (s == Sections.end()) s = Sections.insert(Sections.end(), TSection{section, {}, {}});
    if (s->Keys.insert(UpperCase(key)).second) s->Text += key + "=" + value + "\r\n";
    RunLog().Line({"INI: ", Config.Path(), " [", section, "] ", key, "=", value});
  }
  void Save() {
    // A blank line before each section, but at the start of the file.
    std::string text;
    const bool alone = Config.Text().Text().empty();
    for (const TSection& s : Sections) {
      if (!text.empty() || !alone) text += "\r\n";
      text += "[" + s.Name + "]\r\n" + s.Text;
    }
    if (!Config.Save(text))
      throw Exception(FormatMessage1("Unable to write to %s", Config.Path()));
  }

 private:
  struct TSection {
    std::string Name;
    std::string Text;
    std::set<std::string> Keys;  // upper-cased
  };
  TConfigFile Config;
  std::vector<TSection> Sections;
};

// A folder with all its missing parents; one that cannot be made shows later, when copies into
// it fail. Only an empty path is an error. Outside Program Files, what the run makes is protected
// as Program Files is: elsewhere (at the root of C:, say) every user could change what it holds.
void CreateFolder(const std::string& folder, const std::string& programFiles) {
  if (folder.empty()) throw EInOutError("Unable to create directory");
  const std::string full = UpperCase(Platform().ExpandFileName(folder)) + "\\";
  const bool inside = full.compare(0, programFiles.size(), programFiles) == 0;
  MakeFolderPath(folder, nullptr, nullptr,
                 inside ? TProtection::prInherited : TProtection::prProgramFiles);
}

bool ContainsUpper(const std::string& text, const std::string& upperNeedle) {
  return UpperCase(text).find(upperNeedle) != std::string::npos;
}

bool ItemChecked(const std::vector<TCheckItem>& items, const std::string& text) {
  for (const auto& item : items)
    if (item.Text == text) return item.Checked;
  return false;
}

class TInstallRun {
 public:
  TInstallRun(TSetupSettings& settings, const TInstallInput& input, TInstallView& view,
              TShortcuts& shortcuts, const TWorkingFiles& working)
      : Settings(settings),
        Input(input),
        View(view),
        Shortcuts(shortcuts),
        WindowsFolder(GetWindowsFolder()),
        Working(working) {}

  // Everything up to the registration: the part that is undone when it fails.
  void Install() {
    View.ShowProgressLayout();
    Pump();
    View.SetProgressRange(static_cast<int>(Settings.FileList.size() + Settings.DesktopList.size() +
                                           Settings.IniSetupList.size() +
                                           Settings.WorkStationList.size()));
    ResolveFolders();
    Active = Input.NetworkInstall ? &Settings.WorkStationList : &Settings.FileList;
    for (const char* name : {"install.exe", "install.cfg"}) {
      CopyFileInto(Settings.WorkingFolder + "\\" + name, InstallPath);
      Installed(InstallPath + "\\" + name);
    }
    CopyFiles();
    MakeShortcuts();
    if (!Settings.IniFileName.empty())
      Log->Write("UNINS", WindowsFolder + "\\" + Settings.IniFileName, "");
    Log->Save();
    WriteIniEntries();
    Register();
  }

  void Finish() {
    Launch();
    Pump();
    View.CloseWizard();
  }

  std::vector<std::string> FailedFiles;

 private:
  static void Pump() { Platform().ProcessMessages(); }

  void ResolveFolders() {
    // Without an install folder there is no place for the installer, its log or its
    // registration: stop before anything is created.
    bool hasInstallDir = false;
    for (const auto& entry : Settings.DirectoryList)
      hasInstallDir = hasInstallDir || ClassifyDirectoryKey(ParseDirectoryEntry(entry).Key) ==
                                           TDirectoryKind::dkInstallDir;
    if (!hasInstallDir)
      throw Exception(
          "install.cfg has no <INSTALLDIR> entry under [Directories], so this setup has no "
          "install folder. Nothing was installed.");

    const TFolderBase base{WindowsFolder, Settings.SystemDrive, Input.Destination};
    ProgramFiles =
        UpperCase(Platform().ExpandFileName(ResolveDirectory({"<PROGRAMFILES>", ""}, base))) + "\\";
    for (const auto& text : Settings.DirectoryList) {
      const TDirectoryEntry entry = ParseDirectoryEntry(text);
      const std::string folder = ResolveDirectory(entry, base);
      if (ClassifyDirectoryKey(entry.Key) == TDirectoryKind::dkInstallDir) OpenLog(folder);
      Keys.push_back(entry.Key);
      Folders.push_back(folder);
      CreateFolder(folder, ProgramFiles);
      RunLog().Line({"Folder: ", folder});
      // A launch program given as a directory key and a file name becomes a full path.
      if (!entry.Key.empty() && Settings.LaunchProgram.compare(0, entry.Key.size(), entry.Key) == 0)
        Settings.LaunchProgram = folder + "\\" + Settings.LaunchProgram.substr(entry.Key.size());
    }
  }

  void OpenLog(const std::string& folder) {
    InstallPath = folder;
    CreateFolder(folder, ProgramFiles);
    Log = std::make_unique<TUninstallLog>(folder + "\\uninstall.cfg");
    Log->Write("UNINS", InstallPath + "\\*.*", "");
    Log->Save();
  }

  // The file phase, decided before it starts (install_plan.h): the steps folder by folder, each
  // with its payload file and whether a later step copies that file again.
  void CopyFiles() {
    const std::vector<TFileStep> steps = PlanFileSteps(Keys, *Active, Working);
    size_t next = 0;
    for (size_t i = 0; i < Keys.size(); ++i) {
      Pump();
      const bool logged = ClassifyDirectoryKey(Keys[i]) == TDirectoryKind::dkSub;
      for (; next < steps.size() && steps[next].Folder == i; ++next) {
        const TFileStep& step = steps[next];
        const TFileEntry& f = step.File;
        View.SetProgressPosition(static_cast<int>(step.Entry));
        Pump();
        View.ShowStep(f.Name, Folders[i]);
        Pump();
        CopyOne(step);
        if (logged) Log->Write("UNINS", Folders[i] + "\\" + f.Name, "");
      }
    }
  }

  void CopyOne(const TFileStep& step) {
    const TFileEntry& f = step.File;
    const std::string& folder = Folders[step.Folder];
    const std::string target = folder + "\\" + f.Name;
    if (FlagIsSet(f.AskFlag) && Platform().FileExists(target) &&
        Platform().MessageBox("File Already Exists (" + f.Name + "). Overwrite?", "Confirm",
                              mbYesNo | mbIconQuestion) != idYes) {
      RunLog().Line({"Kept: ", target});
      return;
    }
    const std::string& source = step.Source.Path;
    try {
      // At its last use the working copy is moved where it can be: the same result as copying
      // and deleting it, without the copying. The file goes under its entry's name (a payload
      // file keeps its own).
      if (!step.LastUse) {
        CopyFileInto(source, folder, f.Name);
      } else if (!MoveFileInto(source, folder, f.Name)) {
        CopyFileInto(source, folder, f.Name);
        Platform().DeleteFile(source);
      }
      Installed(target);
    } catch (const EWriteError&) {
      // A disk that fills up during a copy stops the run: nothing after it would fit either.
      throw;
    } catch (const Exception& e) {
      FailedFiles.push_back(f.Name);
      RunLog().Line({"ERROR on ", target, ": ", e.Message});
      Platform().MessageBox("ERROR on " + f.Name, Input.Title, mbOK);
    }
    Pump();
  }

  // A file in place: logged, and counted in the size Windows shows for the installation.
  void Installed(const std::string& path) {
    RunLog().Line({"File: ", path});
    const int64_t size = Platform().GetFileSize(path);
    if (size > 0) InstalledBytes += size;
  }

  void MakeShortcuts() {
    // The shortcut folders below the Windows folder that are not there yet (Windows today has
    // no Start Menu there): those the shortcuts make are logged, so that the uninstaller takes
    // them away again once they are empty.
    std::vector<std::string> missingRoots;
    for (const char* root : {"\\Desktop", "\\Start Menu", "\\Start Menu\\Programs"})
      if (!Platform().DirectoryExists(WindowsFolder + root))
        missingRoots.push_back(WindowsFolder + root);
    std::vector<std::string> keys;
    for (const auto& text : Settings.DesktopList) keys.push_back(ParseShortcutEntry(text).Target.Key);
    const auto groups = GroupByFolder(Keys, keys);
    for (size_t i = 0; i < Keys.size(); ++i) {
      for (size_t j : groups[i]) {
        const TShortcutEntry e = ParseShortcutEntry(Settings.DesktopList[j]);
        View.ShowStep("Creating Icons and Folders", Input.ProgramFolder);
        Pump();
        View.SetProgressPosition(static_cast<int>(j));
        Pump();
        Shortcuts.Folder = Input.ProgramFolder;
        Shortcuts.ProgramName = e.Name;
        Shortcuts.RunProgram = Folders[i] + "\\" + e.Target.FilePart;
        Shortcuts.IconFile = Folders[i] + "\\" + e.Icon.FilePart;
        Shortcuts.Desktop = FlagIsSet(e.DesktopFlag) && ItemChecked(Input.DK, e.Name);
        Shortcuts.StartMenu = FlagIsSet(e.StartMenuFlag) && ItemChecked(Input.SM, e.Name);
        LogShortcut(e.Name);
        try {
          Shortcuts.MakeShortcuts();
          RunLog().Line({"Shortcut: ", e.Name, " -> ", Shortcuts.RunProgram});
        } catch (const std::exception& error) {
          RunLog().Line({"ERROR on shortcut ", e.Name, ": ", error.what()});
          // A shortcut the shell cannot make is skipped; its log lines are already written.
        }
      }
    }
    for (const std::string& root : missingRoots)
      if (Platform().DirectoryExists(root)) Log->Write(kMadeFoldersSection, root, "");
  }

  void LogShortcut(const std::string& name) {
    const std::string& folder = Input.ProgramFolder;
    if (Shortcuts.FolderDesktop) {
      Log->Write("Folders", WindowsFolder + "\\Desktop\\" + folder, "");
      Log->Write("UNINS", WindowsFolder + "\\Desktop\\" + folder + "\\" + name + ".*", "");
    }
    if (Shortcuts.Desktop) Log->Write("UNINS", WindowsFolder + "\\Desktop\\" + name + ".*", "");
    if (Shortcuts.StartMenu)
      Log->Write("UNINS", WindowsFolder + "\\Start Menu\\" + name + ".*", "");
    if (Shortcuts.FolderStartMenu) {
      Log->Write("Folders", WindowsFolder + "\\Start Menu\\" + folder, "");
      Log->Write("UNINS", WindowsFolder + "\\Start Menu\\" + folder + "\\" + name + ".*", "");
    }
    Log->Write("Folders", WindowsFolder + "\\Start Menu\\Programs\\" + folder, "");
    Log->Write("UNINS", WindowsFolder + "\\Start Menu\\Programs\\" + folder + "\\" + name + ".*",
               "");
  }

  void WriteIniEntries() {
    if (Settings.IniSetupList.empty()) return;
    TProfileWriter ini(Settings.IniFileName);
    std::vector<std::string> keys;
    for (const auto& text : Settings.IniSetupList) keys.push_back(ParseIniEntry(text).Value.Key);
    const auto groups = GroupByFolder(Keys, keys);
    for (size_t i = 0; i < Keys.size(); ++i) {
      for (size_t j : groups[i]) {
        const TIniEntry e = ParseIniEntry(Settings.IniSetupList[j]);
        View.SetProgressPosition(static_cast<int>(j));
        Pump();
        ini.Write(e.Section, e.Identifier, Folders[i] + "\\" + e.Value.FilePart);
      }
    }
  }

  void Register() {
    const std::string key = UninstallKeyPath(Input.HeaderText);
    TPlatform& os = Platform();
    if (!os.RegCreateKey(TRegRoot::rrLocalMachine, key))
      throw Exception(FormatMessage1("Failed to create key %s", key));
    auto set = [&](const std::string& name, const std::string& value) {
      if (!os.RegSetString(TRegRoot::rrLocalMachine, key, name, value))
        throw Exception(FormatMessage1("Failed to set data for '%s'", name));
      RunLog().Line({"Registry: HKLM\\", key, " ", name, "=", value});
    };
    set("DisplayName", Input.HeaderText);
    // The program's path is quoted: unquoted, a path with spaces ("C:\Program Files\...") lets
    // Windows try "C:\Program.exe" first.
    set("UninstallString", "\"" + InstallPath + "\\uninstaller.exe\" " + Input.HeaderText);
    // What Programs and Features shows and offers beside the name.
    set("QuietUninstallString", "\"" + InstallPath + "\\uninstaller.exe\" /S " + Input.HeaderText);
    set("InstallLocation", InstallPath);
    set("DisplayIcon", Settings.LaunchProgram.empty() ? InstallPath + "\\install.exe"
                                                      : InstalledPath(Settings.LaunchProgram));
    if (!Settings.Version.empty()) set("DisplayVersion", Settings.Version);
    if (!Settings.Publisher.empty()) set("Publisher", Settings.Publisher);
    auto number = [&](const std::string& name, uint32_t value) {
      if (!os.RegSetDword(TRegRoot::rrLocalMachine, key, name, value))
        throw Exception(FormatMessage1("Failed to set data for '%s'", name));
      RunLog().Line({"Registry: HKLM\\", key, " ", name, "=", DecimalText(value)});
    };
    number("EstimatedSize", static_cast<uint32_t>((InstalledBytes + 1023) / 1024));
    number("NoModify", 1);
    number("NoRepair", 1);
    // Last, when both files are complete: the uninstaller trusts them only while they match.
    auto digest = [&](const char* name, const std::string& file) {
      const std::string text = FileSha256Text(file);
      if (text.empty()) throw Exception(FormatMessage1("Cannot read file %s", file));
      set(name, text);
    };
    digest(kUninstallLogDigestValue, Log->Path());
    digest(kInstallCfgDigestValue, InstallPath + "\\install.cfg");
  }

  // A path as the launch step opens it: a bare name lies in the install folder.
  std::string InstalledPath(const std::string& path) const {
    const bool full = (path.size() >= 2 && path[1] == ':') || path.compare(0, 2, "\\\\") == 0;
    return full ? path : InstallPath + "\\" + path;
  }

  void Launch() {
    // A chained setup program is started whatever the end-of-install choice.
    if (Settings.LaunchProgram.empty()) return;
    // A silent run starts nothing: nobody is at the screen to use what it would show.
    if ((!Input.LaunchChosen && !ContainsUpper(Settings.LaunchProgram, "SETUP.")) ||
        Platform().Unattended) {
      RunLog().Line({"Not started: ", Settings.LaunchProgram});
      return;
    }
    // By its full path: a bare name would be looked for in the current folder and on the PATH.
    const std::string program = InstalledPath(Settings.LaunchProgram);
    LaunchFile(program, "", InstallPath, swShow);
    RunLog().Line({"Started: ", program});
  }

  TSetupSettings& Settings;
  const TInstallInput& Input;
  TInstallView& View;
  TShortcuts& Shortcuts;
  const std::string WindowsFolder;   // the Windows folder, where the shell folders of the log lie
  std::vector<std::string> Keys;     // DirectoryKeys: each directory entry's key as written
  std::vector<std::string> Folders;  // DirectoryPaths: its resolved folder
  std::string InstallPath;
  std::string ProgramFiles;          // upper-cased, with a trailing backslash
  int64_t InstalledBytes = 0;        // the files copied, for the registration's EstimatedSize
  const TStrings* Active = nullptr;  // ActiveFileList
  const TWorkingFiles& Working;      // the payload below the working folder, listed before the run
  std::unique_ptr<TUninstallLog> Log;
};

}  // namespace

std::string UninstallKeyPath(const std::string& headerText) {
  return kUninstallKeyPrefix + headerText;
}

std::string InstallLockFile(const TSetupSettings& settings) {
  return settings.WorkingFolder + "\\zutsetup.lck";
}

std::string RollbackMessage(const TInstallOutcome& outcome) {
  std::string text = outcome.Failure + "\r\n\r\nThe installation was stopped and undone: ";
  if (outcome.NotUndone.empty()) return text + "nothing was changed.";
  text += "everything was put back except";
  for (const auto& what : outcome.NotUndone) text += "\r\n" + what;
  return text;
}

TInstallOutcome RunInstallation(TSetupSettings& settings, const TInstallInput& input,
                                TInstallView& view, TShortcuts& shortcuts) {
  TInstallOutcome outcome;
  const TWorkingFiles working(settings.WorkingFolder);
  for (const TDriveSpace& d : SpaceNeeded(settings, input, working))
    if (d.Free >= 0 && d.Needed > d.Free) {
      outcome.NoDiskSpace = true;
      outcome.Failure = NotEnoughSpaceMessage(d.Drive, "install the program", d.Needed, d.Free);
      RunLog().Line({"ERROR: ", outcome.Failure});
      return outcome;
    }
  TInstallJournal journal(Platform(), InstallLockFile(settings));
  TInstallRun run(settings, input, view, shortcuts, working);
  try {
    TPlatformScope journalled(journal);
    run.Install();
  } catch (const Exception& e) {
    outcome.FailedFiles = run.FailedFiles;
    outcome.RolledBack = true;
    outcome.Failure = e.what();
    outcome.NotUndone = journal.Undo();
    RunLog().Line({"ERROR: ", outcome.Failure, " (the installation was undone)"});
    for (const auto& what : outcome.NotUndone) RunLog().Line({"ERROR: not undone: ", what});
    return outcome;
  } catch (...) {
    journal.Undo();
    throw;
  }
  outcome.FailedFiles = run.FailedFiles;
  outcome.Leftovers = journal.Commit();
  run.Finish();
  return outcome;
}

}  // namespace zut
