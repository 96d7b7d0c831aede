// The input box: a small modal window made in code (caption, prompt, edit, OK and Cancel).
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_platform.h"
#include "ui/utf16.h"

namespace zut {

namespace {

constexpr int kEditId = 100;
constexpr wchar_t kClassName[] = L"ZutInputQuery";

// Shared by InputQuery and its window procedure. It lives on the stack of InputQuery, so the
// window must be gone before that call returns.
struct TInputState {
  const std::string* Prompt;
  std::string Value;
  HWND Edit = nullptr;
  bool Done = false;
  bool Ok = false;
};

LRESULT CALLBACK InputProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    // The pointer given to CreateWindowExW arrives here and is stored with the window. Messages
    // that come earlier find no state, hence the null tests below.
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* state = reinterpret_cast<TInputState*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
  switch (msg) {
    case WM_COMMAND:
      // Enter and Escape also arrive as these two commands, through IsDialogMessageW.
      if (state && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        state->Ok = LOWORD(wp) == IDOK;
        if (state->Ok) {
          int n = ::GetWindowTextLengthW(state->Edit);
          // The extra place is for the closing zero, which the reported length leaves out.
          std::wstring text(static_cast<size_t>(n) + 1, L'\0');
          n = ::GetWindowTextW(state->Edit, text.data(), n + 1);
          state->Value = ui::Utf8(std::wstring_view(text.data(), static_cast<size_t>(n > 0 ? n : 0)));
        }
        state->Done = true;
        return 0;
      }
      break;
    case WM_CLOSE:
      // Ok stays false, so closing means cancel. Returning here keeps the default handler from
      // destroying the window, which InputQuery does itself.
      if (state) state->Done = true;
      return 0;
  }
  return ::DefWindowProcW(wnd, msg, wp, lp);
}

HWND Child(HWND parent, const wchar_t* cls, const std::string& text, DWORD style, int x, int y,
           int w, int h, int id) {
  // For a child window the menu argument carries the control's id.
  HWND c = ::CreateWindowExW(0, cls, ui::Utf16(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  return c;
}

}  // namespace

bool TWin32Platform::InputQuery(const std::string& caption, const std::string& prompt,
                                std::string& value) {
  // With nobody to answer, the question is reported as cancelled and value stays unchanged.
  if (Unattended) {
    if (OnQuestion) OnQuestion(caption + ": " + prompt, idCancel);
    return false;
  }
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  // A window class can be registered once per module, so later calls reuse the first registration.
  if (!::GetClassInfoW(inst, kClassName, &wc)) {
    wc.lpfnWndProc = InputProc;
    wc.hInstance = inst;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // Windows takes a system colour number plus one in place of a brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    if (!::RegisterClassW(&wc)) return false;
  }
  TInputState state;
  state.Prompt = &prompt;
  const int w = 360, h = 150;
  int x = (::GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (::GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  HWND owner = static_cast<HWND>(Owner);
  HWND wnd = ::CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, ui::Utf16(caption).c_str(),
                               WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, w, h, owner, nullptr, inst,
                               &state);
  if (!wnd) return false;
  Child(wnd, L"STATIC", prompt, 0, 12, 12, w - 30, 20, -1);
  state.Edit = Child(wnd, L"EDIT", value, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 12, 36,
                     w - 30, 22, kEditId);
  Child(wnd, L"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, w - 186, 72, 80, 26, IDOK);
  Child(wnd, L"BUTTON", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, w - 98, 72, 80, 26, IDCANCEL);
  ::SendMessageW(state.Edit, EM_SETSEL, 0, -1);

  // Modal: the owner takes no input until the box is answered.
  bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  ::ShowWindow(wnd, SW_SHOW);
  ::SetForegroundWindow(wnd);
  ::SetFocus(state.Edit);
  MSG msg;
  while (!state.Done) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The quit request was meant for the outer message loop, so it is posted again before this
      // one ends.
      if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      state.Ok = false;
      break;
    }
    if (!::IsDialogMessageW(wnd, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  // The owner is enabled before the box goes; otherwise Windows could activate another program's
  // window.
  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  ::DestroyWindow(wnd);
  if (owner) ::SetForegroundWindow(owner);
  // After cancel the caller's text is untouched.
  if (state.Ok) value = state.Value;
  return state.Ok;
}

}  // namespace zut
