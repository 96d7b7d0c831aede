// The application object: its title (task-bar button and plain message boxes), the message loop,
// nested modal loops, and the standard error box.
#pragma once

#include <windows.h>

#include <string>

#include "ui/window.h"

namespace zut::ui {

class TApplication {
 public:
  // Sets the title and creates the hidden application window that carries it.
  void Initialize(const std::string& title);
  const std::string& Title() const { return AppTitle; }
  HWND Handle() const { return AppWindow.Handle(); }

  // Runs the message loop until Terminate; the exit code of the quit message.
  int Run();
  void Terminate();
  bool Terminated() const { return QuitRequested; }
  // Lets pending window messages be processed once.
  void ProcessMessages();
  // A nested loop for a modal window: the owner takes no input until done becomes true. Keys
  // for the dialog window (Tab, Enter, Escape, accelerators) go through the dialog manager.
  void RunModal(HWND owner, const bool& done, HWND dialog = nullptr);

  // The standard error box: the message with the title as caption.
  void ShowException(const std::string& message);

 private:
  class THiddenWindow : public TWindow {};
  std::string AppTitle;
  THiddenWindow AppWindow;
  // The innermost modal dialog: its keys go through the dialog manager in every loop.
  HWND ModalDialog = nullptr;
  bool QuitRequested = false;
  int ExitCode = 0;
};

TApplication& Application();

}  // namespace zut::ui
