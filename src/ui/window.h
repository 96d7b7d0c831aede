// A thin Win32 window layer: one window procedure binds the object at WM_NCCREATE and turns
// messages into typed handlers; what a handler leaves unhandled goes to the default procedure.
// Exceptions never leave the window procedure: they end in the application's error box.
#pragma once

#include <windows.h>

#include <string>

#include "common/exceptions.h"

namespace zut::ui {

// Windows refused to register a window class or to create a window or control.
ZUT_DECLARE_EXCEPTION(EWindowError);

struct TCreateParams {
  std::string ClassName;
  std::string Caption;
  DWORD Style = WS_OVERLAPPEDWINDOW;
  DWORD ExStyle = 0;
  int Left = CW_USEDEFAULT, Top = CW_USEDEFAULT, Width = CW_USEDEFAULT, Height = CW_USEDEFAULT;
  HWND Parent = nullptr;  // the owner of a top-level window, the parent of a child
  UINT ClassStyle = CS_HREDRAW | CS_VREDRAW;
  HBRUSH Background = nullptr;  // nullptr: the window paints all of itself
  HICON Icon = nullptr;
};

// Sizes a top-level window so that its client area is width × height with its style, and
// centres it on the screen.
void CenterOnScreen(TCreateParams& params, int clientWidth, int clientHeight);

class TWindow {
 public:
  TWindow() = default;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  HWND Handle() const { return Hwnd; }
  bool HandleAllocated() const { return Hwnd != nullptr; }
  // Registers the class on first use and creates the window; throws when Windows refuses.
  void CreateHandle(const TCreateParams& params);
  void DestroyHandle();

  void Invalidate();
  void Update();
  int ClientWidth() const;
  int ClientHeight() const;
  void StartTimer(UINT_PTR id, UINT milliseconds);
  void StopTimer(UINT_PTR id);

 protected:
  // Windows are members or deleted through their form's interfaces: no virtual destructor.
  ~TWindow();
  // Typed handlers: return true when the message was handled.
  virtual bool OnCreate() { return false; }
  virtual bool OnPaint(HDC /*dc*/, const RECT& /*dirty*/) { return false; }
  virtual bool OnEraseBackground(HDC /*dc*/) { return false; }
  virtual bool OnSize(int /*width*/, int /*height*/) { return false; }
  virtual bool OnTimer(UINT_PTR /*id*/) { return false; }
  // A command from a menu or accelerator, or reflected from the child control that sent it.
  virtual bool OnCommand(int /*id*/, int /*code*/) { return false; }
  virtual bool OnDoubleClick(int /*x*/, int /*y*/) { return false; }
  // WM_CLOSE: true when handled here (the window is then not destroyed by default).
  virtual bool OnClose() { return false; }
  virtual void OnDestroy() {}
  // Anything else.
  virtual bool OnMessage(UINT /*msg*/, WPARAM /*w*/, LPARAM /*l*/, LRESULT& /*result*/) {
    return false;
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
  // The object of a window of ours; nullptr for any other window (a system control, another
  // program's window), whatever its user data holds.
  static TWindow* FromHandle(HWND h);
  bool Dispatch(UINT msg, WPARAM w, LPARAM l, LRESULT& result);
  HWND Hwnd = nullptr;
};

}  // namespace zut::ui
