/*
 * Turns single list entries of install.cfg into records, and a directory record into a folder
 * path. Each Parse function works on its own copy of the entry, which NextField shortens from the
 * left, so the order of the calls is the order of the fields. A field assigned from the remaining
 * text takes all of it, further "~" included. For folders, ResolveDirectory lets
 * ClassifyDirectoryKey choose the base. No function here reports a malformed entry; it still gives
 * a record.
 */
#include "config/install_entries.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "routines/file_routines.h"

namespace zut {

namespace {

std::string NextField(std::string& rest) {
  std::string field;
  SplitAtChar(rest, '~', field);
  return field;
}

}  // namespace

bool FlagIsSet(const std::string& field) { return field == "X"; }

TKeyedField SplitKeyedField(const std::string& field) {
  const size_t close = field.find('>');
  if (close == std::string::npos) return {"", field};
  return {field.substr(0, close + 1), field.substr(close + 1)};
}

TDirectoryEntry ParseDirectoryEntry(std::string entry) {
  TDirectoryEntry d;
  d.Key = NextField(entry);
  d.Path = std::move(entry);
  return d;
}

TFileEntry ParseFileEntry(std::string entry) {
  TFileEntry f;
  // Without a "/" the search gives npos, and npos + 1 wraps to 0, so the whole source is kept;
  // "de/app.mo" is cut to "app.mo".
  f.Source = NextField(entry);
  // Windows takes "/" for "\\": the name is what follows the last of either (or of ":").
  f.Name = ExtractFileName(f.Source.substr(f.Source.find_last_of('/') + 1));
  f.Key = NextField(entry);
  f.AskFlag = std::move(entry);
  return f;
}

std::string PayloadPathText(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

TShortcutEntry ParseShortcutEntry(std::string entry) {
  TShortcutEntry s;
  s.Name = NextField(entry);
  s.Target = SplitKeyedField(NextField(entry));
  s.DesktopFlag = NextField(entry);
  s.StartMenuFlag = NextField(entry);
  s.Icon = SplitKeyedField(entry);
  return s;
}

TIniEntry ParseIniEntry(std::string entry) {
  TIniEntry e;
  e.Section = NextField(entry);
  e.Identifier = NextField(entry);
  e.Value = SplitKeyedField(entry);
  return e;
}

TDirectoryKind ClassifyDirectoryKey(const std::string& key) {
  const std::string k = UpperCase(key);
  if (k == "<WINDOWS>") return TDirectoryKind::dkWindows;
  if (k == "<WINDOWS_SYSTEM>") return TDirectoryKind::dkSystem;
  if (k == "<PROGRAMFILES>") return TDirectoryKind::dkProgramFiles;
  if (k == "<INSTALLDIR>") return TDirectoryKind::dkInstallDir;
  // Matches anywhere in the key, unlike the exact tests above, so "<SUB1>" and "<sub2>" both land
  // here.
  if (k.find("<SUB") != std::string::npos || k.find("<ALT") != std::string::npos)
    return TDirectoryKind::dkSub;
  return TDirectoryKind::dkDriveRelative;
}

// SystemDrive brings its own backslash, so "C:\" and "Tools" join directly, while Destination
// needs one added. The entry's path is ignored for the four fixed folders.
std::string ResolveDirectory(const TDirectoryEntry& entry, const TFolderBase& base) {
  switch (ClassifyDirectoryKey(entry.Key)) {
    case TDirectoryKind::dkWindows:
      return base.WindowsFolder;
    case TDirectoryKind::dkSystem:
      return base.WindowsFolder + "\\System";
    case TDirectoryKind::dkProgramFiles:
      return base.SystemDrive + "Program Files";
    case TDirectoryKind::dkInstallDir:
      return base.Destination;
    case TDirectoryKind::dkSub:
      return base.Destination + "\\" + entry.Path;
    case TDirectoryKind::dkDriveRelative:
      break;
  }
  return base.SystemDrive + entry.Path;
}

}  // namespace zut
