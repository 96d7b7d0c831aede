/*
 * Walks an uninstall plan through the platform layer and sorts what it could not or must not
 * remove into the result's lists. RunUninstall builds one TRemoval, whose Run deletes shortcuts,
 * files and INI entries before folders, since a folder goes only when empty, and the registration
 * key last. It then scans the install folder for leftovers, which needs the lists of refused and
 * postponed files to be complete. The message functions turn such a result into text for the user.
 */
#include "uninstall/uninstall_run.h"

#include <set>

#include "common/text.h"
#include "platform/platform.h"
#include "routines/file_routines.h"

namespace zut {

// A const at namespace scope is normally local to its source file; the extern declaration in the
// header makes this one visible elsewhere.
const char* const kUninstallTitle = "ZUT - Uninstall";

namespace {

// What the installation's shortcut lines stand for: a "name.*" line removes only shortcut files,
// never a document of the same name that the user keeps beside them.
bool IsShortcutFile(const std::string& name) {
  const std::string upper = UpperCase(name);
  // The length test keeps size() - 4 from wrapping round for short names and asks for something
  // before the dot: "App.lnk" (7 characters) is compared from position 3, a file named just ".lnk"
  // does not match.
  for (const char* ext : {".LNK", ".PIF", ".URL"})
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ext) == 0) return true;
  return false;
}

void ListFiles(const std::string& folder, std::vector<std::string>& out) {
  for (const TFindData& f : Platform().FindFiles(folder + "\\*.*")) {
    // Following "." would recurse without end, and ".." would climb out of the folder.
    if (f.Name == "." || f.Name == "..") continue;
    if (f.Attributes & faDirectory)
      ListFiles(folder + "\\" + f.Name, out);
    else
      out.push_back(folder + "\\" + f.Name);
  }
}

// Good for one run: Run moves Result out at its end. Plan and Progress are references and must
// outlive the object.
class TRemoval {
 public:
  TRemoval(const TUninstallPlan& plan, const TUninstallProgress& progress,
           const std::string& running)
      : Plan(plan), Progress(progress), Running(PathKey(running)), Total(plan.StepCount()) {
    Result.Unverified = plan.Unverified;
  }

  TUninstallResult Run() {
    TPlatform& os = Platform();
    for (const std::string& pattern : Plan.Shortcuts) {
      Step(pattern);
      const std::string folder = ExtractFilePath(pattern);
      for (const TFindData& f : os.FindFiles(pattern))
        if (!(f.Attributes & faDirectory) && IsShortcutFile(f.Name)) Delete(folder + f.Name);
    }
    for (const std::string& file : Plan.Files) {
      if (!Running.empty() && PathKey(file) == Running) {
        // Counted without a progress call, so that Done still reaches Total, which includes this
        // file.
        ++Done;
        if (os.FileExists(file)) Result.AtNextStart.push_back(file);
        continue;
      }
      Step(file);
      // A file already gone counts as removed, not as a failure.
      if (os.FileExists(file)) Delete(file);
    }
    if (Plan.HasIni) {
      Step(Plan.Ini.FullPath);
      RemoveIniEntries();
    }
    for (const std::string& folder : Plan.Folders) {
      Step(folder);
      // The outcome is not recorded: a folder that still holds something simply stays.
      if (os.DirectoryExists(folder)) os.RemoveDir(folder);
    }
    if (!Plan.RegistryKey.empty()) {
      Step("HKEY_LOCAL_MACHINE\\" + Plan.RegistryKey);
      if (!os.RegDeleteKey(TRegRoot::rrLocalMachine, Plan.RegistryKey))
        Result.NotRemoved.push_back("HKEY_LOCAL_MACHINE\\" + Plan.RegistryKey);
    }
    // With 2 shortcuts, 5 files, an INI file, 3 folders and a key, the steps report 0 to 11 done
    // and this call 12 of 12.
    if (Progress) Progress(Total, Total, "");

    std::set<std::string> refused;
    // Both sides are compared by PathKey, so a refused file that the log and the disk spell in
    // different letter case is not listed again as kept.
    for (const std::string& f : Result.NotRemoved) refused.insert(PathKey(f));
    for (const std::string& f : Result.AtNextStart) refused.insert(PathKey(f));
    if (os.DirectoryExists(Plan.InstallFolder)) {
      std::vector<std::string> left;
      ListFiles(Plan.InstallFolder, left);
      for (const std::string& f : left)
        if (!refused.count(PathKey(f))) Result.Kept.push_back(f);
    }
    // The folder follows the running file in the list, because it can go only after that file. One
    // kept file or refused item, even the registry key, leaves the folder off.
    if (!Result.AtNextStart.empty() && Result.Kept.empty() && Result.NotRemoved.empty())
      Result.AtNextStart.push_back(Plan.InstallFolder);
    return std::move(Result);
  }

 private:
  void Step(const std::string& item) {
    if (Progress) Progress(Done, Total, item);
    ++Done;
  }

  void Delete(const std::string& path) {
    if (!DeleteOwnFile(path)) Result.NotRemoved.push_back(path);
  }

  // Our entries go when they still hold what we wrote; a section we emptied goes; the file goes
  // when nothing at all is left in it.
  void RemoveIniEntries() {
    TPlatform& os = Platform();
    const TIniRemoval& ini = Plan.Ini;
    std::vector<std::string> touched;
    for (const TIniRemoval::TEntry& e : ini.Entries) {
      bool present = false;
      // GetProfileString below gives "" for a missing key too, so without this check an absent
      // entry would match an expected empty value.
      for (const std::string& k : os.GetProfileKeys(ini.File, e.Section))
        if (SameText(k, e.Identifier)) present = true;
      if (!present) continue;
      const std::string value = os.GetProfileString(ini.File, e.Section, e.Identifier, "");
      bool ours = false;
      for (const std::string& v : e.Values)
        if (SameText(v, value)) ours = true;
      if (!ours) continue;
      os.DeleteProfileKey(ini.File, e.Section, e.Identifier);
      touched.push_back(e.Section);
    }
    // A section that lost two entries is listed twice and checked twice; one that lost none is not
    // looked at, even if empty.
    for (const std::string& section : touched)
      if (os.GetProfileKeys(ini.File, section).empty()) os.EraseProfileSection(ini.File, section);
    // A file without sections can still hold text such as a comment line, so its bytes are checked
    // last.
    if (ini.SystemFile || !os.FileExists(ini.FullPath) ||
        !os.GetProfileSections(ini.File).empty() || !IsBlank(ini.FullPath))
      return;
    if (!DeleteOwnFile(ini.FullPath)) Result.NotRemoved.push_back(ini.FullPath);
  }

  // Nothing but blanks and line ends: no comment of anyone's either.
  static bool IsBlank(const std::string& path) {
    auto f = Platform().OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                                 TFileDisposition::fdOpenExisting);
    // A file that cannot be opened or read counts as not blank, and so is kept.
    if (!f) return false;
    uint8_t buffer[512];
    for (;;) {
      const int32_t got = f->Read(buffer, sizeof buffer);
      if (got < 0) return false;
      for (int32_t i = 0; i < got; ++i)
        if (buffer[i] != ' ' && buffer[i] != '\t' && buffer[i] != '\r' && buffer[i] != '\n')
          return false;
      // A short read is taken as the end of the file: 600 blanks arrive as 512 and 88, exactly 512
      // as 512 and 0. An empty file is blank.
      if (got < static_cast<int32_t>(sizeof buffer)) return true;
    }
  }

  const TUninstallPlan& Plan;
  const TUninstallProgress& Progress;
  const std::string Running;  // PathKey of the running uninstaller's file, or empty
  int Total, Done = 0;
  TUninstallResult Result;
};

// A list for a message box: at most a screenful.
std::string Lines(const std::vector<std::string>& items) {
  // 25 items give 20 lines and "... and 5 more". Each line brings its own leading break, so the
  // text can directly follow a heading.
  constexpr size_t kMaxLines = 20;
  std::string r;
  for (size_t i = 0; i < items.size() && i < kMaxLines; ++i) r += "\r\n" + items[i];
  if (items.size() > kMaxLines)
    r += "\r\n... and " + DecimalText(items.size() - kMaxLines) + " more";
  return r;
}

}  // namespace

TUninstallResult RunUninstall(const TUninstallPlan& plan, const TUninstallProgress& progress,
                              const std::string& running) {
  return TRemoval(plan, progress, running).Run();
}

bool ConfirmRemoval(const std::string& header) {
  return Platform().MessageBox("Remove " + header + " and all of its components?", kUninstallTitle,
                               mbYesNo | mbIconQuestion) == idYes;
}

void ShowUninstallResult(const std::string& header, const TUninstallResult& result) {
  // AtNextStart is not looked at: when only the uninstaller's own file waits for the next start,
  // the program is reported as removed.
  if (result.NotRemoved.empty() && result.Kept.empty() && result.Unverified.empty()) {
    Platform().MessageBox(header + " was removed.", kUninstallTitle, mbOK | mbIconInformation);
    return;
  }
  std::string text = header + " was removed, except for what is listed here.";
  if (!result.NotRemoved.empty())
    text += "\r\n\r\nThese could not be removed (they may be in use):" + Lines(result.NotRemoved);
  if (!result.Kept.empty())
    text += "\r\n\r\nThese files were not installed by the setup and were left in place:" +
            Lines(result.Kept);
  if (!result.Unverified.empty())
    text +=
        "\r\n\r\nNo registration of this installation vouches for its uninstall.cfg and "
        "install.cfg (an older setup made it, or another installation of the same name "
        "replaced it), so nothing outside the install folder was removed:" +
        Lines(result.Unverified);
  Platform().MessageBox(text, kUninstallTitle, mbOK | mbIconWarning);
}

void ShowUninstallError(const std::string& message) {
  Platform().MessageBox(message, kUninstallTitle, mbOK | mbIconError);
}

}  // namespace zut
