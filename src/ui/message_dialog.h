// A message dialog of our own for button sets that Windows' message box does not offer (such as
// No and Abort): text, a standard icon, buttons with accelerators, a default button, Escape.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zut::ui {

struct TDialogButton {
  int Id = 0;           // what the dialog answers when it is pressed (IDNO, IDABORT, ...)
  std::string Caption;  // with an ampersand before its accelerator letter
};

// Shows the dialog modally over owner and returns the id of the button pressed. icon is one of
// the MB_ICON... flags (0: none). Enter presses the focused button, at first defaultId; Escape and
// the close box answer cancelId.
int MessageDialog(HWND owner, const std::string& text, const std::string& caption, UINT icon,
                  const std::vector<TDialogButton>& buttons, int defaultId, int cancelId);

}  // namespace zut::ui
