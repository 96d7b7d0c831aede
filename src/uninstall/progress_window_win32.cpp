#include "uninstall/progress_window_win32.h"

#include <commctrl.h>

#include "uninstall/uninstall_run.h"

namespace zut {

namespace {

constexpr int kClientWidth = 380, kClientHeight = 96, kMargin = 12;

HWND MakeChild(HWND parent, const char* className, const std::string& text, DWORD style, int top,
               int height) {
  HWND h = CreateWindowExA(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, kMargin, top,
                           kClientWidth - 2 * kMargin, height, parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return h;
}

}  // namespace

void TUninstallProgressWindow::Open(const std::string& header) {
  Header = header;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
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
  Update();
}

bool TUninstallProgressWindow::OnCreate() {
  Title = MakeChild(Handle(), "STATIC", "Removing " + Header + "...", SS_LEFT, kMargin, 16);
  Item = MakeChild(Handle(), "STATIC", "", SS_LEFT | SS_PATHELLIPSIS, kMargin + 22, 16);
  Bar = MakeChild(Handle(), PROGRESS_CLASSA, "", 0, kMargin + 48, 18);
  return false;
}

void TUninstallProgressWindow::Show(int done, int total, const std::string& item) {
  SetWindowTextA(Item, item.c_str());
  SendMessageA(Bar, PBM_SETRANGE32, 0, total > 0 ? total : 1);
  SendMessageA(Bar, PBM_SETPOS, done, 0);
}

}  // namespace zut
