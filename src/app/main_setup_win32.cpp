/*
 * Puts the main screen's logic on a real window: messages such as the timer, a double click or a
 * close become calls on Logic, and Logic answers through the view methods. The look flows from
 * Logic.Look through ApplyLook into the labels, FormResize measures and places them, and OnPaint
 * draws them over bands that RebuildBands keeps cached. CreateForm has to run before ShowForm, and
 * Logic.View has to be set by then too, or the timer that starts the preparation never reaches
 * this window.
 */
#include "app/main_setup_win32.h"

#include "app/main_screen_layout.h"
#include "ui/application.h"
#include "ui/icons.h"

namespace zut {

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr int kDesignWidth = 536, kDesignHeight = 348;
// Design place and size of the bitmap screen.
constexpr int kBitmapScreenLeft = 16, kBitmapScreenTop = 56;
constexpr int kBitmapScreenWidth = 153, kBitmapScreenHeight = 89;

// System colours are resolved to RGB at this moment, so a label keeps them until the next
// ApplyLook. The bounds are not touched: a new font or caption needs FormResize afterwards.
void CopyLabel(const TShadowLabelLook& look, int shadowOffset, ui::TShadowLabel& label) {
  label.Caption = look.Caption;
  label.FontName = look.Font.Name;
  label.FontPoints = look.Font.Size;
  label.Color = ColorToRGB(look.Font.Color);
  label.ShadowColor = ColorToRGB(look.ShadowColor);
  label.ShadowOffset = shadowOffset;
}

// Places a self-sizing label at (left, top) with its measured size.
template <typename TLabel>
void SizeLabel(HDC dc, TLabel& label, int left, int top) {
  SIZE s = label.Measure(dc);
  label.Bounds = RECT{left, top, left + s.cx, top + s.cy};
}

}  // namespace

// A negative value names a system colour by its low byte: 0x8000000F, negative as a signed number,
// asks for index 15. Otherwise the top byte is dropped, so 0x02FF0000 becomes 0x00FF0000, plain
// blue.
COLORREF ColorToRGB(TColor color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0xFFFFFF;
}

// No window exists yet, so the labels get only their texts, fonts and colours here; measuring
// waits for a device context in FormResize.
TMainSetupWindow::TMainSetupWindow(TMainSetup& logic) : Logic(logic) {
  Setup_Notice.FontName = "MS Sans Serif";
  Setup_Notice.FontPoints = 8;
  Setup_Notice.Color = RGB(255, 255, 255);
  Setup_Notice.Centered = true;
  Image1Icon = ui::MakeFloppyIcon(false);
  ApplyLook();
}

// The logic must outlive this window, as its View is read here. View is cleared only if it still
// points at this object, and before the handle goes, so that no later call reaches a dead window.
TMainSetupWindow::~TMainSetupWindow() {
  if (Logic.View == this) Logic.View = nullptr;
  DestroyHandle();
}

void TMainSetupWindow::CreateForm() {
  ui::TCreateParams p;
  p.ClassName = "TMainSetup";
  p.Caption = Logic.Caption;
  // WS_CLIPCHILDREN keeps the gradient from being painted over the bitmap screen's panel.
  p.Style = WS_POPUP | WS_CLIPCHILDREN | WS_MAXIMIZE;
  p.ExStyle = WS_EX_APPWINDOW;
  // Born at its maximised place: without a window manager (Wine on a bare X server) a later
  // resize of a popup may not reach the screen.
  RECT work{0, 0, kDesignWidth, kDesignHeight};
  // The design size set above stands if this query fails.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  p.Left = work.left;
  p.Top = work.top;
  p.Width = work.right - work.left;
  p.Height = work.bottom - work.top;
  // Without CS_DBLCLKS Windows sends no double click messages and OnDoubleClick would not run. The
  // two redraw flags repaint everything on a resize, since the gradient spans the full height.
  p.ClassStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  p.Icon = Image1Icon.Get();
  CreateHandle(p);

  ui::TCreateParams panel;
  panel.ClassName = "TPanel";
  panel.Style = WS_CHILD | WS_CLIPSIBLINGS;  // hidden until a picture arrives
  panel.Left = kBitmapScreenLeft;
  panel.Top = kBitmapScreenTop;
  panel.Width = kBitmapScreenWidth;
  panel.Height = kBitmapScreenHeight;
  panel.Parent = Handle();
  bitmapscreen.CreateHandle(panel);
}

// FormShow can refuse the set and run the whole close sequence, which destroys the handle through
// MainFormClosed; hence the check right after it.
void TMainSetupWindow::ShowForm() {
  Logic.FormShow();
  if (!HandleAllocated()) return;  // closed while showing
  ShowWindow(Handle(), SW_SHOWMAXIMIZED);
  // The layout runs on the resize; once more with the configured look in place.
  FormResize();
  UpdateWindow(Handle());
}

void TMainSetupWindow::Timer1Changed(bool enabled, uint32_t interval) {
  if (enabled)
    StartTimer(kTimer1, interval);
  else
    StopTimer(kTimer1);
}

// The order matters: the new fonts and captions decide the sizes that FormResize measures. New
// gradient colours are noticed by RebuildBands at the next paint.
void TMainSetupWindow::LookChanged() {
  ApplyLook();
  FormResize();
  Invalidate();
}

// Reached from CloseMain, often while OnTimer, OnClose or OnDoubleClick is still on the stack, so
// those must not use the handle after their call into Logic.
void TMainSetupWindow::MainFormClosed() {
  DestroyHandle();
  ui::Application().Terminate();
}

void TMainSetupWindow::ApplyLook() {
  const TMainScreenLook& look = Logic.Look;
  CopyLabel(look.Setup_Header, kSetupHeaderShadow, Setup_Header);
  CopyLabel(look.Setup_Header2, kSetupHeader2Shadow, Setup_Header2);
  Setup_Notice.Caption = look.Setup_Notice;
}

void TMainSetupWindow::FormResize() {
  if (!HandleAllocated()) return;
  HDC dc = GetDC(Handle());
  if (!dc) return;
  // The tops given here are provisional; only the measured heights count until the OffsetRect
  // calls below. With a first header 40 pixels high, the second one's top becomes 1 + 40 + 2 = 43,
  // and it moves down from 0 to 43.
  SizeLabel(dc, Setup_Header, kSetupHeaderLeft, 1);
  SizeLabel(dc, Setup_Header2, kSetupHeader2Left, 0);
  SIZE notice = Setup_Notice.Measure(dc);
  ReleaseDC(Handle(), dc);

  RECT window{};
  GetWindowRect(Handle(), &window);
  TMainScreenMeasures m;
  m.FormWidth = window.right - window.left;
  m.ClientWidth = ClientWidth();
  m.ClientHeight = ClientHeight();
  m.Image1Width = GetSystemMetrics(SM_CXICON);
  m.Setup_NoticeHeight = notice.cy;
  m.Setup_HeaderHeight = Setup_Header.Bounds.bottom - Setup_Header.Bounds.top;
  TMainScreenLayout l = MainScreenLayout(m);

  const int iconHeight = GetSystemMetrics(SM_CYICON);
  Image1 = RECT{l.Image1Left, l.Image1Top, l.Image1Left + m.Image1Width, l.Image1Top + iconHeight};
  Setup_Notice.Bounds =
      RECT{l.Setup_Notice.Left, l.Setup_Notice.Top, l.Setup_Notice.Left + l.Setup_Notice.Width,
           l.Setup_Notice.Top + l.Setup_Notice.Height};
  OffsetRect(&Setup_Header.Bounds, 0, l.Setup_HeaderTop - Setup_Header.Bounds.top);
  OffsetRect(&Setup_Header2.Bounds, 0, l.Setup_Header2Top - Setup_Header2.Bounds.top);
  Invalidate();
}

// Runs at every paint but rebuilds only when the height or a colour has changed. The width plays
// no part, as each band spans the full client width.
void TMainSetupWindow::RebuildBands() {
  const int height = ClientHeight();
  const COLORREF start = ColorToRGB(Logic.Look.GradientStart);
  const COLORREF end = ColorToRGB(Logic.Look.GradientEnd);
  if (height == BandsHeight && start == BandsStart && end == BandsEnd && !Bands.empty()) return;
  const bool colorsChanged = start != BandsStart || end != BandsEnd || Bands.empty();
  Bands.clear();
  for (const TGradientBand& b : FountainFillBands(height, start, end, kMainScreenSteps))
    Bands.push_back({b.Top, b.Bottom, static_cast<COLORREF>(b.Color)});
  // The palette depends only on the colours and the steps.
  if (colorsChanged) Palette = ui::MakeBandPalette(Bands);
  BandsHeight = height;
  BandsStart = start;
  BandsEnd = end;
}

bool TMainSetupWindow::OnSize(int, int) {
  FormResize();
  return true;
}

bool TMainSetupWindow::OnPaint(HDC dc, const RECT&) {
  RebuildBands();
  RECT client{0, 0, ClientWidth(), ClientHeight()};
  ui::TOffscreen offscreen(dc, client.right, client.bottom);
  HDC target = offscreen.Dc();
  HPALETTE previous = nullptr;
  // The palette must be selected and realized before anything is drawn, for the colours to map
  // properly on a 256-colour display. The previous one goes back at the end, so that Palette is
  // not left selected when RebuildBands replaces it.
  if (Palette) {
    previous = SelectPalette(target, Palette.Get(), FALSE);
    RealizePalette(target);
  }
  ui::PaintBands(target, client, Bands);
  Setup_Header.Paint(target);
  Setup_Header2.Paint(target);
  // Zero for width and height draws the icon at its own size; the right and bottom of Image1 serve
  // only the double click test.
  if (Image1Icon)
    DrawIconEx(target, Image1.left, Image1.top, Image1Icon.Get(), 0, 0, 0, nullptr, DI_NORMAL);
  Setup_Notice.Paint(target);
  if (previous) SelectPalette(target, previous, FALSE);
  return true;
}

// Timer1Timer first stops the timer through Timer1Changed, so it does not fire again while the
// preparation and the wizard run inside this call.
bool TMainSetupWindow::OnTimer(UINT_PTR id) {
  if (id != kTimer1) return false;
  Logic.Timer1Timer();
  return true;
}

bool TMainSetupWindow::OnDoubleClick(int x, int y) {
  POINT pt{x, y};
  if (!PtInRect(&Image1, pt)) return false;
  Logic.Image1DblClick();
  return true;
}

// Reported as handled, because CloseMain destroys the window itself; a repeated close finds the
// state already closing and does nothing.
bool TMainSetupWindow::OnClose() {
  Logic.CloseMain();
  return true;
}

bool TMainSetupWindow::OnMessage(UINT msg, WPARAM, LPARAM l, LRESULT& result) {
  if (msg == WM_SETCURSOR && LOWORD(l) == HTCLIENT) {
    // The notice shows a pointing hand (it has no click action).
    POINT pt;
    // WM_SETCURSOR carries no coordinates, so the position is asked for and converted to the
    // client coordinates of the notice's bounds.
    GetCursorPos(&pt);
    ScreenToClient(Handle(), &pt);
    if (PtInRect(&Setup_Notice.Bounds, pt)) {
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      // TRUE stops further processing, which would otherwise set the class cursor again.
      result = TRUE;
      return true;
    }
  }
  return false;
}

void TMainSetupWindow::ShowBackgroundBitmap(const std::string& picturePath) {
  bitmapscreen.Picture.LoadFromFile(picturePath);
  ui::Application().ProcessMessages();
  // The same 10 pixels that BitmapScreenPlace adds, so the final move below changes the place and
  // not the size: a 320 by 240 picture gives 330 by 250 both times.
  const int width = bitmapscreen.Picture.Width() + 10;
  const int height = bitmapscreen.Picture.Height() + 10;
  RECT at{};
  GetWindowRect(bitmapscreen.Handle(), &at);
  // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its parent's
  // client coordinates.
  MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&at), 2);
  SetWindowPos(bitmapscreen.Handle(), nullptr, at.left, at.top, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // SW_SHOWNA shows the panel without activating it, so the dialog in front keeps the focus.
  ShowWindow(bitmapscreen.Handle(), SW_SHOWNA);
  Update();
  Invalidate();
  ui::Application().ProcessMessages();
  // The second header's top comes from the last FormResize; at 43 the panel lands at 73.
  // FormResize itself never moves the panel, so a later resize leaves it where this call put it.
  TControlPlace place =
      BitmapScreenPlace(bitmapscreen.Picture.Width(), bitmapscreen.Picture.Height(), ClientWidth(),
                        static_cast<int32_t>(Setup_Header2.Bounds.top),
                        Logic.SetupSettings.AlignCenter, Logic.SetupSettings.AlignLeft);
  SetWindowPos(bitmapscreen.Handle(), nullptr, place.Left, place.Top, place.Width, place.Height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(bitmapscreen.Handle(), nullptr, TRUE);
  Invalidate();
  ui::Application().ProcessMessages();
}

}  // namespace zut
