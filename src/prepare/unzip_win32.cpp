#include "prepare/unzip_win32.h"

#include "ui/icons.h"

namespace zut {

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr int kClientWidth = 383, kClientHeight = 113;
constexpr int kImage6Left = 342, kImage6Top = 4;

}  // namespace

TUnzipWindow::TUnzipWindow(TUnzip& logic, ui::TWindow& owner) : Logic(logic), Owner(owner) {
  Image6 = ui::MakeFloppyIcon(true);
  // The close command (Alt+F4) is the abort question too: the dialog has no close button.
  OnCloseRequest = [this] { Logic.FormClick(); };
}

TUnzipWindow::~TUnzipWindow() {
  if (Logic.View == this) Logic.View = nullptr;
  DestroyHandle();
  if (Image6) DestroyIcon(Image6);
}

void TUnzipWindow::ShowModal() {
  ui::TCreateParams p;
  p.ClassName = "TUnzip";
  p.Caption = Logic.Caption;
  // A tool window's caption bar without a system menu: no border icons at all.
  p.Style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
  p.ExStyle = WS_EX_TOOLWINDOW;
  ui::CenterOnScreen(p, kClientWidth, kClientHeight);
  p.Parent = Owner.Handle();
  Font = ui::MakeFont("MS Sans Serif", 8);
  Logic.View = this;
  ui::TModalWindow::ShowModal(p, [this] {
    CreateControls();
    Logic.FormShow();
  });
  Logic.View = nullptr;
}

void TUnzipWindow::CreateControls() {
  HWND h = Handle();
  Label2.Create(h, Logic.Label2, 6, 4, Font.Get());
  Label1.Create(h, kCurrentFileProgress, 6, 28, Font.Get());
  ProgressBar1.Create(h, 6, 42, 369, 15);
  Label3.Create(h, kDecompressionProgress, 6, 72, Font.Get());
  ProgressBar2.Create(h, 6, 86, 367, 15);
  Shown1 = Shown2 = TProgressState{};
  ProgressChanged(1, Logic.ProgressBar1);
  ProgressChanged(2, Logic.ProgressBar2);
}

void TUnzipWindow::Label2Changed(const std::string& text) { Label2.SetCaption(text); }

void TUnzipWindow::ProgressChanged(int bar, const TProgressState& state) {
  // Every report of the file bar is preceded by a reset to 0; painting the reset would make the
  // bar flicker, so the bar goes straight to the report that follows it.
  if (bar == 1 && state.Position == 0 && Shown1.Position > 0 && !ResetPending) {
    ResetPending = true;
    return;
  }
  ResetPending = false;
  ui::TProgressBar& control = bar == 1 ? ProgressBar1 : ProgressBar2;
  TProgressState& shown = bar == 1 ? Shown1 : Shown2;
  if (state.Min != shown.Min || state.Max != shown.Max) control.SetRange(state.Min, state.Max);
  if (state.Position != shown.Position || state.Min != shown.Min || state.Max != shown.Max)
    control.SetPosition(state.Position);
  shown = state;
}

void TUnzipWindow::Timer1Changed(bool enabled, uint32_t interval) {
  if (enabled)
    StartTimer(kTimer1, interval);
  else
    StopTimer(kTimer1);
}

bool TUnzipWindow::OnPaint(HDC dc, const RECT&) {
  if (Image6) DrawIconEx(dc, kImage6Left, kImage6Top, Image6, 32, 32, 0, nullptr, DI_NORMAL);
  return true;
}

bool TUnzipWindow::OnTimer(UINT_PTR id) {
  if (id != kTimer1) return false;
  Logic.Timer1Timer();
  return true;
}

bool TUnzipWindow::OnMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
  if (msg == WM_LBUTTONUP) {
    Logic.FormClick();
    result = 0;
    return true;
  }
  return ui::TModalWindow::OnMessage(msg, w, l, result);
}

}  // namespace zut
