#include "ui/application.h"

namespace zut::ui {

TApplication& Application() {
  static TApplication app;
  return app;
}

void TApplication::Initialize(const std::string& title) {
  AppTitle = title;
  TCreateParams p;
  p.ClassName = "TApplication";
  p.Caption = title;
  p.Style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
  p.Left = p.Top = p.Width = p.Height = 0;
  AppWindow.CreateHandle(p);
}

int TApplication::Run() {
  MSG msg;
  while (!QuitRequested) {
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0) {
      QuitRequested = true;
      ExitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (r == -1) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return ExitCode;
}

void TApplication::Terminate() {
  if (QuitRequested) return;
  PostQuitMessage(0);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      QuitRequested = true;
      ExitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (ModalDialog && IsWindow(ModalDialog) && IsDialogMessageA(ModalDialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void TApplication::RunModal(HWND owner, const bool& done, HWND dialog) {
  if (owner) EnableWindow(owner, FALSE);
  const HWND outerDialog = ModalDialog;
  ModalDialog = dialog;
  MSG msg;
  while (!done && !QuitRequested) {
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0) {
      // Keep the quit request for the outer loop.
      QuitRequested = true;
      ExitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (r == -1) break;
    if (ModalDialog && IsWindow(ModalDialog) && IsDialogMessageA(ModalDialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  ModalDialog = outerDialog;
  if (owner) EnableWindow(owner, TRUE);
}

void TApplication::ShowException(const std::string& message) {
  MessageBoxA(GetActiveWindow(), message.c_str(), AppTitle.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace zut::ui
