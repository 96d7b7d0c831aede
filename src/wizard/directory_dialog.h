// The directory selection dialog: the user types a folder or picks one in a folder tree list of
// one drive, linked to a drive picker. It neither checks nor creates the folder: a folder that
// does not exist is returned as typed.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "forms/forms.h"

namespace zut {

// A folder tree list of one drive: the current folder's path shown open and indented from the
// root, the current folder's subfolders one level deeper below it.
class TFolderTree {
 public:
  struct TItem {
    std::string Name;   // "C:\" for the root, else a folder name as stored
    int Level = 0;      // indentation: 0 the root
    bool Open = false;  // one of the folders of the current path
  };

  // The current folder as a full path in the list's form (drive letter upper case, every name
  // with the letter case it is stored with); empty until a folder was set.
  const std::string& Directory() const { return Current; }
  const std::vector<TItem>& Items() const { return List; }
  char Drive() const { return Current.empty() ? 0 : Current[0]; }

  // Moves the list to an existing folder given as a path (relative paths against the current
  // directory). False, with nothing changed, when the text is not an existing folder on a drive.
  bool SetDirectory(const std::string& path);
  // The full path of the folder an item stands for ("" for an index outside the list).
  std::string ItemPath(int index) const;

 private:
  std::string Current;
  std::vector<TItem> List;
};

// The drive picker: the machine's drives and the one the list shows.
struct TDrivePickerState {
  std::string Drives;  // letters, as the platform lists them
  char Drive = 0;
};

class TForm3 : public TForm {
 public:
  // Lists the drives and starts the list on the current directory.
  TForm3();

  std::string Edit1 = "C:\\Program Files";
  TFolderTree DirectoryListBox1;
  TDrivePickerState DriveComboBox1;

  // Handlers.
  void FormShow() override;
  void DirectoryListBox1Change();
  // The user's actions, as the view forwards them.
  void DirectoryListBox1DblClick(int index);
  void DriveComboBox1Change(char drive);
  void BitBtn1Click();  // OK
  void BitBtn2Click();  // Cancel

 private:
  // Moves the list; on success the picker follows, the folder is remembered for its drive and
  // the change handler runs.
  bool MoveList(const std::string& path);
  // The list's last folder on the picker's drive is kept for it.
  void RememberDriveFolder();
  // The list's last folder on each drive A: to Z: (empty: the list has not been there).
  std::array<std::string, 26> DriveFolders;
};

}  // namespace zut
