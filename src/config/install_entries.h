// The "~"-separated entries of install.cfg's lists as the installation run reads them: fields are
// taken from the front one at a time (a missing trailing field repeats the last one), a flag
// counts only when it is exactly "X", and a keyed field starts with a directory key such as
// "<INSTALLDIR>" that ends at its first ">". Shared by the run, the setup-author checks of
// zutset and the fuzz targets.
#pragma once

#include <string>

namespace zut {

// A flag field: set only when it is exactly "X" (a lower-case x does not count).
bool FlagIsSet(const std::string& field);

// A field naming a file in a configured folder: the key up to and including the first ">", and
// the file part after it. Without a ">" the key is empty and the file part is the whole field.
struct TKeyedField {
  std::string Key;
  std::string FilePart;
};
TKeyedField SplitKeyedField(const std::string& field);

// [Directories]: key, then a relative path used by some keys.
struct TDirectoryEntry {
  std::string Key;
  std::string Path;
};
TDirectoryEntry ParseDirectoryEntry(std::string entry);

// [Files] (with the ask flag appended by the configuration reader) and [WorkStation].
struct TFileEntry {
  // The payload file, as written: a bare name or a path relative to the payload folder.
  std::string Source;
  std::string Name;  // the file-name part of the source: the name it is installed under
  std::string Key;   // the target folder's directory key
  std::string AskFlag;
};
TFileEntry ParseFileEntry(std::string entry);

// A source path with "\\" between its parts, as the names of a set have them ("de/app.mo" ->
// "de\\app.mo").
std::string PayloadPathText(std::string path);

// [Desktop]: name, target, desktop flag, Start Menu flag, icon (the whole rest).
struct TShortcutEntry {
  std::string Name;
  TKeyedField Target;
  std::string DesktopFlag;
  std::string StartMenuFlag;
  TKeyedField Icon;  // only its file part is used, taken from the target's folder
};
TShortcutEntry ParseShortcutEntry(std::string entry);

// [INI - Setup]: section, identifier, value (the whole rest, a keyed field).
struct TIniEntry {
  std::string Section;
  std::string Identifier;
  TKeyedField Value;
};
TIniEntry ParseIniEntry(std::string entry);

// What a directory key stands for, tested on its upper-cased form in this order.
enum class TDirectoryKind {
  dkWindows,       // "<WINDOWS>": the Windows directory
  dkSystem,        // "<WINDOWS_SYSTEM>": the Windows directory + "\System"
  dkProgramFiles,  // "<PROGRAMFILES>": the system drive + "Program Files"
  dkInstallDir,    // "<INSTALLDIR>": the destination folder
  dkSub,           // contains "<SUB" or "<ALT": destination + "\" + path, logged for uninstall
  dkDriveRelative  // anything else: the system drive + path
};
TDirectoryKind ClassifyDirectoryKey(const std::string& key);

// The folders a directory entry can resolve against.
struct TFolderBase {
  std::string WindowsFolder;  // no trailing backslash unless a drive root
  std::string SystemDrive;    // such as "C:\"
  std::string Destination;    // the folder the user chose
};
std::string ResolveDirectory(const TDirectoryEntry& entry, const TFolderBase& base);

}  // namespace zut
