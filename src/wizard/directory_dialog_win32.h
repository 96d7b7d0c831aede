// The Win32 view of the directory selection dialog: a dialog frame of 238 by 296 client pixels,
// staying on top, with the memo, the edit box, the folder tree list and its drive picker, OK and
// Cancel. Enter is OK and Escape is Cancel.
#pragma once

#include <windows.h>

#include "ui/child_controls.h"
#include "ui/controls.h"
#include "ui/graphics.h"
#include "ui/input_controls.h"
#include "ui/list_controls.h"
#include "wizard/directory_dialog.h"

namespace zut {

class TForm3Window : public ui::TInputForm, public TFormWindow {
 public:
  // owner: the window the dialog stays in front of (the wizard's, while it is up).
  TForm3Window(TForm3& logic, ui::TWindow& owner);
  ~TForm3Window() override;

  void ShowModal() override;
  void EndModal() override { ui::TModalWindow::EndModal(); }

 protected:
  bool OnCreate() override;

 private:
  void CreateControls();
  // Shows the logic's state: the edit box, the list and the drive.
  void Sync();

  TForm3& Logic;
  ui::TWindow& Owner;
  ui::TGdiObject<HFONT> Font;
  ui::TMemo Memo1;
  ui::TLabel Label1, Label2, Label3;
  ui::TEdit Edit1;
  ui::TFolderTreeList DirectoryListBox1;
  ui::TButton BitBtn1, BitBtn2;
  ui::TDrivePicker DriveComboBox1;
  bool Syncing = false;
};

}  // namespace zut
