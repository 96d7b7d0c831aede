// The Win32 view of the setup wizard: a tool window of 433 by 263 client pixels with the seven
// pages above a bar of flat speed buttons. It forwards the user's actions to the logic and shows
// the logic's control state after each of them.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

#include "ui/child_controls.h"
#include "ui/controls.h"
#include "ui/graphics.h"
#include "ui/input_controls.h"
#include "ui/list_controls.h"
#include "wizard/setup_wizard.h"

namespace zut {

class TZUTWindow : public ui::TInputForm, public TFormWindow, public TZUTView {
 public:
  TZUTWindow(TZUT& logic, ui::TWindow& owner);
  ~TZUTWindow() override;

  // TFormWindow
  void ShowModal() override;
  void EndModal() override { ui::TModalWindow::EndModal(); }
  // TZUTView
  int Memo3LineCount() override;
  void StateChanged() override;

 protected:
  bool OnCreate() override;

 private:
  // The controls of each page, in tab order, each with its handlers; then the button bar.
  void CreateControls();
  void CreateWarningPage(HWND h, HFONT f);
  void CreateLicencePage(HWND h, HFONT f);
  void CreateDestinationPage(HWND h, HFONT f);
  void CreateFoldersPage(HWND h, HFONT f);
  void CreateInstallTypePage(HWND h, HFONT f);
  void CreateReadyPage(HWND h, HFONT f);
  void CreateInstallPage(HWND h, HFONT f);
  void CreateButtonBar(HWND h, HFONT f);
  // Runs a handler of the logic, then shows the state it left.
  template <typename F>
  void Forward(F handler) {
    handler();
    StateChanged();
  }
  // A control shown only on one page. The template only passes the control's own type back: one
  // out-of-line AddToPage serves every kind of control.
  template <typename C>
  C& OnPage(C& control, int page) {
    AddToPage(control, page);
    return control;
  }
  void AddToPage(ui::TControl& control, int page);
  void KeepFocusUsable();

  TZUT& Logic;
  ui::TWindow& Owner;
  ui::TGdiObject<HFONT> Font, HeadingFont;
  HICON WarningIcon = nullptr;  // the system's own: never destroyed
  ui::TIcon DiskIcon;
  bool Installing = false;
  std::vector<std::pair<ui::TControl*, int>> Pages;

  // The button bar.
  ui::TSeparator Panel1Line;
  ui::TSpeedButton cancel, back, next, install;
  // page1
  ui::TIconImage Image1;
  ui::TMemo Memo1;
  // Page2
  ui::TLabel Label3, Label4;
  ui::TMemo Memo3;
  ui::TSeparator Page2Line;
  ui::TButton decline, accept;
  // Page3
  ui::TIconImage Image2;
  ui::TMemo Memo2;
  ui::TButton browse;
  ui::TGroupBox GroupBox1;
  ui::TLabel Label1;
  // Page4
  ui::TLabel RxLabel1, Label5, Label6, Label7;
  ui::TEdit CreateFolder;
  ui::TListBox Folders;
  ui::TCheckBox CheckBox1, CheckBox2;
  ui::TCheckListBox DK, SM;
  // installtype
  ui::TLabel RxLabel3;
  ui::TRadioButton full, min;
  // Page5
  ui::TLabel RxLabel2, Label2;
  ui::TRadioButton RadioButton1, RadioButton2, reboot;
  ui::TMemo Memo4;
  // install
  ui::TLabel source, Dest;
  ui::TProgressBar ProgressBar1;
  TProgressBarState ShownProgress;
};

}  // namespace zut
