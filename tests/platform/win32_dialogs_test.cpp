// The Win32 question boxes, answered by a timer inside their own modal loops, as a user would.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_platform.h"

namespace zut {
namespace {

struct TAnswer {
  const char* Caption;
  int Button;
  const char* Text;  // typed into the edit first, when set
};
// Global because a timer callback gets no pointer of its own. Set it before starting the timer.
TAnswer gAnswer;

// Returning TRUE keeps the enumeration going past labels and buttons to the edit.
BOOL CALLBACK SetEditText(HWND child, LPARAM text) {
  char cls[16] = {};
  ::GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Edit") == 0) ::SetWindowTextA(child, reinterpret_cast<const char*>(text));
  return TRUE;
}

// Fires every 100 ms until the box exists, then stops its timer so that one answer is given. The
// id is the one the system chose, as the timer has no window. The text goes in before the click,
// which closes the box.
void CALLBACK Answer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = ::FindWindowA(nullptr, gAnswer.Caption);
  if (!box) return;
  ::KillTimer(nullptr, id);
  if (gAnswer.Text) ::EnumChildWindows(box, SetEditText, reinterpret_cast<LPARAM>(gAnswer.Text));
  ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(gAnswer.Button, BN_CLICKED), 0);
}

TEST(Win32Dialogs, InputQueryGivesTheTypedTextOnOk) {
  TWin32Platform p;
  gAnswer = {"Zut Input", IDOK, "typed value"};
  ::SetTimer(nullptr, 0, 100, Answer);
  std::string value = "start";
  EXPECT_TRUE(p.InputQuery("Zut Input", "Enter a value:", value));
  EXPECT_EQ(value, "typed value");
}

TEST(Win32Dialogs, InputQueryKeepsTheValueOnCancel) {
  TWin32Platform p;
  // Text is typed here as well, to show that Cancel discards it.
  gAnswer = {"Zut Input 2", IDCANCEL, "ignored"};
  ::SetTimer(nullptr, 0, 100, Answer);
  std::string value = "start";
  EXPECT_FALSE(p.InputQuery("Zut Input 2", "Enter a value:", value));
  EXPECT_EQ(value, "start");
}

TEST(Win32Dialogs, MessageBoxReturnsTheButtonPressed) {
  TWin32Platform p;
  // A message box has no edit, so the null text skips that step.
  gAnswer = {"Zut Question", IDNO, nullptr};
  ::SetTimer(nullptr, 0, 100, Answer);
  EXPECT_EQ(p.MessageBox("Replace the file?", "Zut Question", mbYesNo | mbIconQuestion), idNo);
}

TEST(Win32Dialogs, MessageLoopHelpersReturn) {
  TWin32Platform p;
  ::PostThreadMessageA(::GetCurrentThreadId(), WM_USER, 0, 0);
  p.ProcessMessages();
  MSG msg;
  // The message posted above must be gone. PM_NOREMOVE only looks.
  EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
  p.YieldTimeSlice();
  EXPECT_EQ(p.SetScreenCursor(-11), 0);
  EXPECT_EQ(p.SetScreenCursor(0), -11);
}

}  // namespace
}  // namespace zut
