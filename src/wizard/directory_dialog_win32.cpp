#include "wizard/directory_dialog_win32.h"

#include "forms/control_state.h"

namespace zut {

namespace {

constexpr int kClientWidth = 238, kClientHeight = 296;
enum : int { idMemo1 = 100, idEdit1, idDirectoryListBox1, idDriveComboBox1 };

constexpr const char* kMemo1Text =
    "Double click on directory to open folder or type \r\n"
    "directory location in box bellow.\r\n"
    "\r\n"
    "if directory does not exists it will automaticaly be\r\n"
    "created.";

}  // namespace

TForm3Window::TForm3Window(TForm3& logic, ui::TWindow& owner) : Logic(logic), Owner(owner) {
  OnCloseRequest = [this] { Logic.BitBtn2Click(); };
  DefaultButtonId = IDOK;
}

TForm3Window::~TForm3Window() { DestroyHandle(); }

void TForm3Window::ShowModal() {
  ui::TCreateParams p;
  p.ClassName = "TForm3";
  p.Caption = Logic.Caption;
  p.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
  p.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
  ui::CenterOnScreen(p, kClientWidth, kClientHeight);
  // The active window (the wizard) owns the dialog, so that it stays in front of it.
  HWND active = GetActiveWindow();
  p.Parent = active ? active : Owner.Handle();
  Font = ui::MakeFont("MS Sans Serif", 8);
  ui::TModalWindow::ShowModal(p, [this] {
    Logic.FormShow();
    Sync();
    BitBtn1.SetFocus();
  });
}

bool TForm3Window::OnCreate() {
  // The controls exist before the window shows: whoever sees the window finds its controls.
  CreateControls();
  return false;
}

void TForm3Window::CreateControls() {
  const HWND h = Handle();
  HFONT f = Font.Get();
  // Word wrap keeps the given lines inside the narrow dialog whatever the font; the two long
  // lines wrap, so the memo has room for eight lines and the whole notice stays readable.
  Memo1.Create(h, idMemo1, 6, 6, 226, 106, f, {false, true, true, false, false});
  Memo1.SetLines(SplitLines(kMemo1Text));
  Label1.Create(h, "File Location", 8, 114, f);
  Edit1.Create(h, idEdit1, Logic.Edit1, 8, 130, 222, 21, f);
  Label2.Create(h, "Directories", 8, 156, f);
  DirectoryListBox1.Create(h, idDirectoryListBox1, 8, 172, 145, 76, f);
  BitBtn1.Create(h, IDOK, "&OK", 160, 172, 70, 25, f, true);
  BitBtn2.Create(h, IDCANCEL, "&Cancel", 160, 204, 70, 25, f);
  Label3.Create(h, "Drives:", 8, 252, f);
  DriveComboBox1.Create(h, idDriveComboBox1, 8, 268, 145, 160, f);

  Edit1.OnChange = [this] {
    if (!Syncing) Logic.Edit1 = Edit1.Text();
  };
  DirectoryListBox1.OnDoubleClick = [this] {
    Logic.DirectoryListBox1DblClick(DirectoryListBox1.ItemIndex());
    Sync();
  };
  DriveComboBox1.OnChange = [this](char drive) {
    Logic.DriveComboBox1Change(drive);
    Sync();
  };
  BitBtn1.OnClick = [this] { Logic.BitBtn1Click(); };
  BitBtn2.OnClick = [this] { Logic.BitBtn2Click(); };
}

void TForm3Window::Sync() {
  if (!Edit1.Handle()) return;
  Syncing = true;
  Edit1.SetText(Logic.Edit1);
  Syncing = false;
  std::vector<ui::TFolderListItem> items;
  for (const auto& item : Logic.DirectoryListBox1.Items())
    items.push_back({item.Name, item.Level, item.Open});
  DirectoryListBox1.SetFolders(items);
  DriveComboBox1.SetDrives(Logic.DriveComboBox1.Drives, Logic.DriveComboBox1.Drive);
}

}  // namespace zut
