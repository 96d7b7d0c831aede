// The Win32 view of the preparation dialog: a tool window with no border icons, two labels, the
// file label, the floppy picture, two progress bars and the one-second timer; a click on its
// background asks whether to abort.
#pragma once

#include <windows.h>

#include "prepare/unzip.h"
#include "ui/child_controls.h"
#include "ui/controls.h"
#include "ui/graphics.h"

namespace zut {

class TUnzipWindow : public ui::TModalWindow, public TFormWindow, public TUnzipView {
 public:
  TUnzipWindow(TUnzip& logic, ui::TWindow& owner);
  ~TUnzipWindow() override;

  // TFormWindow
  void ShowModal() override;
  void EndModal() override { ui::TModalWindow::EndModal(); }
  // TUnzipView
  void Label2Changed(const std::string& text) override;
  void ProgressChanged(int bar, const TProgressBarState& state) override;
  void Timer1Changed(bool enabled, uint32_t interval) override;

 protected:
  bool OnPaint(HDC dc, const RECT& dirty) override;
  bool OnTimer(UINT_PTR id) override;
  bool OnMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& result) override;

 private:
  void CreateControls();
  void ShowBars();

  TUnzip& Logic;
  ui::TWindow& Owner;
  ui::TGdiObject<HFONT> Font;
  ui::TIcon Image6;
  ui::TLabel Label2, Label1, Label3;
  ui::TProgressBar ProgressBar1, ProgressBar2;
  // What the bars show, and the latest reports they are to show.
  TProgressBarState Shown1, Shown2, Wanted1, Wanted2;
  bool ResetPending = false;
  DWORD BarsShownAt = 0;
  bool BarsTimerRunning = false;
};

}  // namespace zut
