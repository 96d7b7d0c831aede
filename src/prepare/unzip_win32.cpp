#include "prepare/unzip_win32.h"

#include "ui/icons.h"

namespace zut {

namespace {

constexpr UINT_PTR kTimer1 = 1;
// A progress bar repaints itself at once on every change of position (about a millisecond under
// Wine), and the expansion reports after every chunk, thousands of times a second: the bars show
// the latest report at most this often, which the eye cannot tell from every report.
constexpr UINT_PTR kBarsTimer = 2;
constexpr DWORD kBarsInterval = 50;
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
  Shown1 = Shown2 = TProgressBarState{};
  Wanted1 = Logic.ProgressBar1;
  Wanted2 = Logic.ProgressBar2;
  ResetPending = BarsTimerRunning = false;
  ShowBars();
}

void TUnzipWindow::Label2Changed(const std::string& text) { Label2.SetCaption(text); }

void TUnzipWindow::ProgressChanged(int bar, const TProgressBarState& state) {
  // Every report of the file bar is preceded by a reset to 0; showing the reset would make the
  // bar flicker, so the bar goes straight to the report that follows it.
  if (bar == 1 && state.Position == 0 && Wanted1.Position > 0 && !ResetPending) {
    ResetPending = true;
    return;
  }
  ResetPending = false;
  (bar == 1 ? Wanted1 : Wanted2) = state;
  if (BarsTimerRunning) return;
  const DWORD since = GetTickCount() - BarsShownAt;
  if (since >= kBarsInterval) {
    ShowBars();
  } else {
    // The timer comes through the message processing that follows every report, and through a
    // message box's loop, so a bar never stays behind while the expansion waits.
    StartTimer(kBarsTimer, kBarsInterval - since);
    BarsTimerRunning = true;
  }
}

void TUnzipWindow::ShowBars() {
  BarsShownAt = GetTickCount();
  for (int bar : {1, 2}) {
    ui::TProgressBar& control = bar == 1 ? ProgressBar1 : ProgressBar2;
    TProgressBarState& shown = bar == 1 ? Shown1 : Shown2;
    const TProgressBarState& wanted = bar == 1 ? Wanted1 : Wanted2;
    const bool rangeChanged = wanted.Min != shown.Min || wanted.Max != shown.Max;
    if (rangeChanged) control.SetRange(wanted.Min, wanted.Max);
    if (rangeChanged || wanted.Position != shown.Position) control.SetPosition(wanted.Position);
    shown = wanted;
  }
}

void TUnzipWindow::Timer1Changed(bool enabled, uint32_t interval) {
  if (enabled)
    StartTimer(kTimer1, interval);
  else
    StopTimer(kTimer1);
}

bool TUnzipWindow::OnPaint(HDC dc, const RECT&) {
  if (Image6)
    DrawIconEx(dc, kImage6Left, kImage6Top, Image6.Get(), 32, 32, 0, nullptr, DI_NORMAL);
  return true;
}

bool TUnzipWindow::OnTimer(UINT_PTR id) {
  if (id == kBarsTimer) {
    StopTimer(kBarsTimer);
    BarsTimerRunning = false;
    ShowBars();
    return true;
  }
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
