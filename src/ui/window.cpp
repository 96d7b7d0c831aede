/*
 * Creates Win32 windows and turns their messages into calls of virtual handlers. CreateHandle
 * passes the object's pointer through CreateWindowExW, and WindowProc receives it at WM_NCCREATE
 * and stores it in the window's user data. Later messages find the object there and go through
 * Dispatch, and those it reports as unhandled go on to DefWindowProcW. Hwnd and the user data are
 * the two ends of one link, so they are set together and cleared together.
 */
#include "ui/window.h"

#include <exception>

#include "ui/application.h"
#include "ui/child_controls.h"
#include "ui/utf16.h"

namespace zut::ui {

// Style and ExStyle must be set before the call, because the frame's size depends on them. With a
// frame of 3 pixels at each side, a client width of 380 gives Width 386, and on a screen 1920 wide
// Left is (1920 - 386) / 2 = 767.
void CenterOnScreen(TCreateParams& p, int clientWidth, int clientHeight) {
  RECT frame{0, 0, clientWidth, clientHeight};
  // The rectangle grows outwards from the client area, so left and top can become negative; the
  // sizes are therefore differences.
  AdjustWindowRectEx(&frame, p.Style, FALSE, p.ExStyle);
  p.Width = frame.right - frame.left;
  p.Height = frame.bottom - frame.top;
  p.Left = (GetSystemMetrics(SM_CXSCREEN) - p.Width) / 2;
  p.Top = (GetSystemMetrics(SM_CYSCREEN) - p.Height) / 2;
}

TWindow::~TWindow() {
  // Derived handlers are gone by now: detach first so no message reaches this object.
  if (Hwnd) {
    // DestroyWindow sends its messages while it runs. With the link already cut they go straight
    // to DefWindowProcW, so OnDestroy is not called on this path.
    HWND h = Hwnd;
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    Hwnd = nullptr;
    DestroyWindow(h);
  }
}

void TWindow::CreateHandle(const TCreateParams& p) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring className = Utf16(p.ClassName);
  WNDCLASSEXW wc{};
  // A class is registered once per name. Later windows of that name share the first registration,
  // and their own ClassStyle, Background and Icon have no effect.
  if (!GetClassInfoExW(instance, className.c_str(), &wc)) {
    wc = {};
    wc.cbSize = sizeof wc;
    wc.style = p.ClassStyle;
    wc.lpfnWndProc = &TWindow::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = p.Background;
    // The program's own icon (its first icon resource) unless the window has one.
    wc.hIcon = p.Icon ? p.Icon : LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = className.c_str();
    if (!RegisterClassExW(&wc))
      throw EWindowError("Cannot register window class " + p.ClassName);
  }
  // WM_NCCREATE and WM_CREATE arrive before this call returns, so Hwnd is already set when
  // OnCreate runs and h serves only as the test for failure.
  HWND h = CreateWindowExW(p.ExStyle, className.c_str(), Utf16(p.Caption).c_str(), p.Style,
                           p.Left, p.Top, p.Width, p.Height, p.Parent, nullptr, instance, this);
  if (!h) throw EWindowError("Cannot create window " + p.ClassName);
}

void TWindow::DestroyHandle() {
  if (Hwnd) DestroyWindow(Hwnd);  // WM_NCDESTROY clears Hwnd
}

void TWindow::Invalidate() {
  if (Hwnd) InvalidateRect(Hwnd, nullptr, FALSE);
}

void TWindow::Update() {
  if (Hwnd) UpdateWindow(Hwnd);
}

int TWindow::ClientWidth() const {
  RECT r{};
  if (Hwnd) GetClientRect(Hwnd, &r);
  return r.right - r.left;
}

int TWindow::ClientHeight() const {
  RECT r{};
  if (Hwnd) GetClientRect(Hwnd, &r);
  return r.bottom - r.top;
}

void TWindow::StartTimer(UINT_PTR id, UINT milliseconds) {
  if (Hwnd) SetTimer(Hwnd, id, milliseconds, nullptr);
}

void TWindow::StopTimer(UINT_PTR id) {
  if (Hwnd) KillTimer(Hwnd, id);
}

// True means that result is the answer to the message; false lets DefWindowProcW give it, and
// result is then dropped.
bool TWindow::Dispatch(UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_CREATE:
      return OnCreate();
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Hwnd, &ps);
      bool handled = false;
      // BeginPaint needs its EndPaint even when the handler throws; the exception then travels on
      // to WindowProc.
      try {
        handled = OnPaint(dc, ps.rcPaint);
      } catch (...) {
        EndPaint(Hwnd, &ps);
        throw;
      }
      EndPaint(Hwnd, &ps);
      return handled;
    }
    case WM_ERASEBKGND:
      // Nonzero tells Windows that the background is done; it counts only when the handler returns
      // true.
      result = 1;
      return OnEraseBackground(reinterpret_cast<HDC>(w));
    case WM_SIZE:
      return OnSize(LOWORD(l), HIWORD(l));
    case WM_TIMER:
      return OnTimer(static_cast<UINT_PTR>(w));
    case WM_COMMAND: {
      // Reflect a control's notification to the control's own object when it has one.
      HWND control = reinterpret_cast<HWND>(l);
      // The control handle is null for menus and accelerators. A TControl is notified and the
      // parent's OnCommand still runs, while a child TWindow that returns true ends the matter.
      if (control && control != Hwnd) {
        if (TControl* native = TControl::FromHandle(control)) {
          native->Notify(HIWORD(w));
        } else if (TWindow* target = FromHandle(control)) {
          if (target->OnCommand(LOWORD(w), HIWORD(w))) return true;
        }
      }
      return OnCommand(LOWORD(w), HIWORD(w));
    }
    case WM_LBUTTONDBLCLK:
      // Client coordinates are signed: the cast to short reads 0xFFFF as -1, not 65535.
      return OnDoubleClick(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
    case WM_CLOSE:
      return OnClose();
    case WM_DESTROY:
      OnDestroy();
      return false;
    default:
      return OnMessage(msg, w, l, result);
  }
}

TWindow* TWindow::FromHandle(HWND h) {
  // Only our window procedure puts a TWindow into the user data.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC)) != &TWindow::WindowProc)
    return nullptr;
  return reinterpret_cast<TWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

LRESULT CALLBACK TWindow::WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  TWindow* self = nullptr;
  // Windows can send messages before WM_NCCREATE; they find no object in the user data and get the
  // default handling.
  if (msg == WM_NCCREATE) {
    self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->Hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<TWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (self) {
    try {
      LRESULT result = 0;
      if (self->Dispatch(msg, w, l, result)) return result;
    } catch (const std::exception& e) {
      Application().ShowException(e.what());
      return 0;
    } catch (...) {
      Application().ShowException("Unexpected error");
      return 0;
    }
  }
  LRESULT result = DefWindowProcW(hwnd, msg, w, l);
  // This is a window's last message, so the link is cut only after the default handling. OnMessage
  // must leave it unhandled, or the early return above skips this step.
  if (msg == WM_NCDESTROY && self) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->Hwnd = nullptr;
  }
  return result;
}

}  // namespace zut::ui
