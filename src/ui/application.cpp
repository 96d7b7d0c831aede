/*
 * Pumps window messages for the program: a main loop, nested loops for modal windows, and a single
 * drain of the queue. They share QuitRequested: whichever takes WM_QUIT off the queue records it
 * there with the exit code, so that the loops around it end too.
 */
#include "ui/application.h"

#include "ui/utf16.h"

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
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      QuitRequested = true;
      ExitCode = static_cast<int>(msg.wParam);
      break;
    }
    // GetMessageW returns -1 on an error; msg then holds nothing to dispatch.
    if (r == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return ExitCode;
}

void TApplication::Terminate() {
  if (QuitRequested) return;
  // This only queues WM_QUIT: Terminated() stays false until one of the loops has fetched it.
  PostQuitMessage(0);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      QuitRequested = true;
      ExitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (ModalDialog && IsWindow(ModalDialog) && IsDialogMessageW(ModalDialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TApplication::RunModal(HWND owner, const bool& done, HWND dialog) {
  if (owner) EnableWindow(owner, FALSE);
  // Kept so that closing an inner dialog gives the keys back to the outer one.
  const HWND outerDialog = ModalDialog;
  ModalDialog = dialog;
  MSG msg;
  // done is a reference, set by a handler during dispatch; it is tested again only after a message
  // has been handled.
  while (!done && !QuitRequested) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      // Keep the quit request for the outer loop.
      QuitRequested = true;
      ExitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (r == -1) break;
    if (ModalDialog && IsWindow(ModalDialog) && IsDialogMessageW(ModalDialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ModalDialog = outerDialog;
  if (owner) EnableWindow(owner, TRUE);
}

void TApplication::ShowException(const std::string& message) {
  MessageBoxW(GetActiveWindow(), Utf16(message).c_str(), Utf16(AppTitle).c_str(),
              MB_OK | MB_ICONERROR);
}

}  // namespace zut::ui
