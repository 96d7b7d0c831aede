#include "wizard/directory_dialog.h"

#include <algorithm>
#include <cctype>

#include "common/sorted_order.h"
#include "common/text.h"
#include "platform/platform.h"

namespace zut {

namespace {

// The entry of a folder's own name as stored, "" when it is not a folder.
std::string StoredFolderName(const std::string& parent, const std::string& name) {
  for (const TFindData& f :
       Platform().FindMatching(parent + name, faDirectory | faHidden | faSysFile))
    if (f.Attributes & faDirectory) return f.Name;
  return std::string();
}

}  // namespace

bool TFolderTree::SetDirectory(const std::string& path) {
  if (path.empty() || path.find_first_of("*?\"<>|") != std::string::npos) return false;
  TPlatform& os = Platform();
  const std::string full = ExcludeTrailingBackslash(os.ExpandFileName(path));
  // A drive and a backslash: UNC names and bare "X:" are no folder of a drive here.
  if (full.size() < 2 || full[1] != ':' || !std::isalpha(static_cast<unsigned char>(full[0])))
    return false;
  const std::string root = std::string(1, UpCaseChar(full[0])) + ":\\";
  if (full.size() > 2 && full[2] != '\\') return false;
  if (!os.DirectoryExists(full.size() <= 3 ? root : full)) return false;

  std::vector<TItem> items{{root, 0, true}};
  std::string at = root;
  size_t start = 3;
  while (start < full.size()) {
    size_t end = full.find('\\', start);
    if (end == std::string::npos) end = full.size();
    const std::string stored = StoredFolderName(at, full.substr(start, end - start));
    if (stored.empty()) return false;
    items.push_back({stored, static_cast<int>(items.size()), true});
    at += stored + "\\";
    start = end + 1;
  }
  std::vector<std::string> subfolders;
  for (const TFindData& f : os.FindMatching(at + "*.*", faDirectory))
    if ((f.Attributes & faDirectory) && f.Name != "." && f.Name != "..")
      subfolders.push_back(f.Name);
  std::vector<std::string> keys;
  for (const std::string& name : subfolders) keys.push_back(UpperCase(name));
  const int level = static_cast<int>(items.size());
  for (size_t i :
       SortedOrder(keys.size(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; }))
    items.push_back({subfolders[i], level, false});

  Current = at.size() > 3 ? ExcludeTrailingBackslash(at) : at;
  List = std::move(items);
  return true;
}

std::string TFolderTree::ItemPath(int index) const {
  if (index < 0 || index >= static_cast<int>(List.size())) return std::string();
  const TItem& item = List[static_cast<size_t>(index)];
  std::string path = List[0].Name;
  if (item.Open) {
    // The open folders from the root down to this one.
    for (int i = 1; i <= index; ++i)
      path += (i > 1 ? "\\" : "") + List[static_cast<size_t>(i)].Name;
    return path;
  }
  return Current + (Current.size() > 3 ? "\\" : "") + item.Name;
}

TForm3::TForm3() : TForm("Form3", "Select Directory") {
  DriveComboBox1.Drives = Platform().GetDriveLetters();
  // Where the list starts before its first showing: the current directory.
  if (DirectoryListBox1.SetDirectory(Platform().GetCurrentDir())) {
    DriveComboBox1.Drive = DirectoryListBox1.Drive();
    RememberDriveFolder();
  }
}

void TForm3::FormShow() {
  // A text that is no existing folder leaves the list where it was, silently.
  MoveList(Edit1);
  TForm::FormShow();
}

void TForm3::DirectoryListBox1Change() { Edit1 = DirectoryListBox1.Directory(); }

void TForm3::DirectoryListBox1DblClick(int index) {
  const std::string path = DirectoryListBox1.ItemPath(index);
  if (!path.empty() && path != DirectoryListBox1.Directory()) MoveList(path);
}

void TForm3::DriveComboBox1Change(char drive) {
  drive = UpCaseChar(drive);
  if (drive == DirectoryListBox1.Drive()) return;
  const std::string known = drive >= 'A' && drive <= 'Z' ? DriveFolders[drive - 'A'] : "";
  const std::string root = std::string(1, drive) + ":\\";
  // The drive's current folder: where the list last was on it, else the process's one there.
  const std::string folder =
      !known.empty() ? known : Platform().ExpandFileName(std::string(1, drive) + ":");
  // A drive that shows nothing (no disk) leaves the picker on the list's drive.
  if (!MoveList(folder) && !MoveList(root)) DriveComboBox1.Drive = DirectoryListBox1.Drive();
}

void TForm3::BitBtn1Click() {
  ModalResult = mrOk;
  Close();
}

void TForm3::BitBtn2Click() {
  ModalResult = mrCancel;
  Close();
}

bool TForm3::MoveList(const std::string& path) {
  if (!DirectoryListBox1.SetDirectory(path)) return false;
  DriveComboBox1.Drive = DirectoryListBox1.Drive();
  RememberDriveFolder();
  DirectoryListBox1Change();
  return true;
}

void TForm3::RememberDriveFolder() {
  const char drive = DriveComboBox1.Drive;
  if (drive >= 'A' && drive <= 'Z') DriveFolders[drive - 'A'] = DirectoryListBox1.Directory();
}

}  // namespace zut
