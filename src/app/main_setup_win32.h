// The Win32 view of the main screen and of the placeholder dialogs.
#pragma once

#include <windows.h>

#include <vector>

#include "forms/forms.h"
#include "app/main_setup.h"
#include "ui/child_controls.h"
#include "ui/controls.h"
#include "ui/graphics.h"
#include "ui/window.h"

namespace zut {

// The borderless, maximised main screen: gradient, two shadowed headers, the icon, the notice and
// the (hidden) bitmap screen. Forwards its events to the logic.
class TMainSetupWindow : public ui::TWindow, public TMainSetupView {
 public:
  explicit TMainSetupWindow(TMainSetup& logic);
  ~TMainSetupWindow() override;

  void CreateForm();
  // Runs the show handler, then displays the window maximised.
  void ShowForm();

  // TMainSetupView
  void Timer1Changed(bool enabled, uint32_t interval) override;
  void LookChanged() override;
  void MainFormClosed() override;
  void ShowBackgroundBitmap(const std::string& picturePath) override;

 protected:
  bool OnSize(int width, int height) override;
  bool OnPaint(HDC dc, const RECT& dirty) override;
  bool OnEraseBackground(HDC) override { return true; }
  bool OnTimer(UINT_PTR id) override;
  bool OnDoubleClick(int x, int y) override;
  bool OnClose() override;
  bool OnMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& result) override;

 private:
  void ApplyLook();
  void FormResize();
  void RebuildBands();

  TMainSetup& Logic;
  ui::TShadowLabel Setup_Header;
  ui::TShadowLabel Setup_Header2;
  ui::TTextLabel Setup_Notice;
  ui::TIcon Image1Icon;
  RECT Image1{};
  ui::TPicturePanel bitmapscreen;
  std::vector<ui::TBand> Bands;
  ui::TGdiObject<HPALETTE> Palette;
  int BandsHeight = -1;
  COLORREF BandsStart = 0, BandsEnd = 0;
};

// A colour of the GUI library's numbering as RGB (system colours resolved).
COLORREF ColorToRGB(TColor color);

}  // namespace zut
