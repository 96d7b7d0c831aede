/*
 * Shows the progress of a removal in a small captioned window with two lines of text and a bar.
 * Open must come before Show: it stores the header first, because OnCreate builds the labels from
 * it while CreateHandle is still running.
 */
#include "uninstall/progress_window_win32.h"

#include "uninstall/uninstall_run.h"

namespace zut {

namespace {

constexpr int kClientWidth = 380, kClientHeight = 96, kMargin = 12;
constexpr int kInnerWidth = kClientWidth - 2 * kMargin;

HFONT DialogFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace

void TUninstallProgressWindow::Open(const std::string& header) {
  Header = header;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT r{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  const int width = r.right - r.left, height = r.bottom - r.top;
  ui::TCreateParams p;
  p.ClassName = "TUninstallProgress";
  p.Caption = kUninstallTitle;
  p.Style = style;
  p.Width = width;
  p.Height = height;
  p.Left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  p.Top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  p.Background = GetSysColorBrush(COLOR_BTNFACE);
  CreateHandle(p);
  ShowWindow(Handle(), SW_SHOW);
  // Paints at once instead of waiting for the message loop.
  Update();
}

bool TUninstallProgressWindow::OnCreate() {
  Title.Create(Handle(), "Removing " + Header + "...", kMargin, kMargin, DialogFont(), kInnerWidth,
               16);
  // The rows start at 12, 34 and 60; the bar ends at 78 of the 96 pixels. SS_PATHELLIPSIS shortens
  // a long path in its middle.
  Item.Create(Handle(), "", kMargin, kMargin + 22, DialogFont(), kInnerWidth, 16, SS_PATHELLIPSIS);
  Bar.Create(Handle(), kMargin, kMargin + 48, kInnerWidth, 18);
  return false;
}

void TUninstallProgressWindow::Show(int done, int total, const std::string& item) {
  Item.SetCaption(item);
  // A total of 0 would leave the bar an empty range, so it becomes 1.
  Bar.SetRange(0, total > 0 ? total : 1);
  Bar.SetPosition(done);
}

}  // namespace zut
