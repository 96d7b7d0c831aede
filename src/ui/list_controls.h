// List controls of the wizard and the directory dialog: a list box, a check-list box (a check
// box per item; a click on the box or Space toggles it), a folder tree list (folders indented
// under their parents, with folder glyphs) and a drive picker.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/child_controls.h"
#include "common/event.h"
#include "ui/input_controls.h"

namespace zut::ui {

class TListBox : public TControl {
 public:
  void Create(HWND parent, int id, int left, int top, int width, int height, HFONT font);
  // Replaces the items when they differ.
  void SetItems(const std::vector<std::string>& items);
  int ItemIndex() const;
  void SetItemIndex(int index);
  TEvent<void()> OnSelect;
  TEvent<void()> OnDoubleClick;
  void Notify(int code) override;

 protected:
  void CreateList(HWND parent, int id, DWORD extraStyle, int left, int top, int width, int height,
                  HFONT font);
  std::vector<std::string> Items;
};

class TCheckListBox : public TListBox, public TOwnerDrawn {
 public:
  struct TItem {
    std::string Text;
    bool Checked = false;
  };
  void Create(HWND parent, int id, int left, int top, int width, int height, HFONT font);
  void SetCheckItems(const std::vector<TItem>& items);
  bool Checked(int index) const;
  // The user toggled an item.
  TEvent<void(int index, bool checked)> OnToggle;
  TOwnerDrawn* OwnerDrawn() override { return this; }
  void DrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  static LRESULT CALLBACK Subclass(HWND h, UINT msg, WPARAM w, LPARAM l, UINT_PTR id,
                                   DWORD_PTR self);
  void Toggle(int index);
  // The check is also the item's data, so that other programs (a test driver, a screen reader)
  // can read it.
  void MirrorCheck(int index);
  std::vector<bool> Checks;
  HFONT Font = nullptr;
};

// Items of a folder tree list: name, indentation level, and whether the folder is open (one of
// the current path's folders).
struct TFolderListItem {
  std::string Name;
  int Level = 0;
  bool Open = false;
  bool operator==(const TFolderListItem&) const = default;
};

class TFolderTreeList : public TListBox, public TOwnerDrawn {
 public:
  void Create(HWND parent, int id, int left, int top, int width, int height, HFONT font);
  // Shows the items and selects the current folder (the last open one).
  void SetFolders(const std::vector<TFolderListItem>& items);
  TOwnerDrawn* OwnerDrawn() override { return this; }
  void DrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  std::vector<TFolderListItem> Folders;
  HFONT Font = nullptr;
};

// Drives as "c:", "d:"; choosing one reports its letter.
class TDrivePicker : public TControl {
 public:
  void Create(HWND parent, int id, int left, int top, int width, int height, HFONT font);
  void SetDrives(const std::string& letters, char current);
  TEvent<void(char drive)> OnChange;
  void Notify(int code) override;

 private:
  std::string Letters;
};

}  // namespace zut::ui
