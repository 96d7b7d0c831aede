/*
 * Wraps native child windows in C++ objects. CreateNative makes the window and stores the object's
 * address in it as a window property, through which FromHandle finds the object again; the
 * destructor undoes both. Label, button and progress bar build on this with their own window
 * class, styles and setup. The base accessors test the handle first, so before creation they do
 * nothing or answer empty or false.
 */
#include "ui/child_controls.h"

#include "ui/common_controls.h"
#include "ui/utf16.h"
#include "ui/window.h"

namespace zut::ui {

namespace {

// The property that ties a native control to its object (its user data belongs to the class).
constexpr wchar_t kControlProperty[] = L"ZutControl";

}  // namespace

TControl::~TControl() {
  // The parent may have taken the window with it already.
  if (Hwnd && IsWindow(Hwnd)) {
    // Removed before the window goes, so that messages sent during its destruction no longer lead
    // FromHandle to an object that is being destroyed.
    RemovePropW(Hwnd, kControlProperty);
    DestroyWindow(Hwnd);
  }
}

TControl* TControl::FromHandle(HWND h) {
  return h ? static_cast<TControl*>(GetPropW(h, kControlProperty)) : nullptr;
}

void TControl::CreateNative(HWND parent, int id, const wchar_t* className, const std::string& caption,
                            DWORD style, DWORD exStyle, int left, int top, int width, int height,
                            HFONT font) {
  ControlId = id;
  // For a child window the menu parameter carries the control's id.
  Hwnd = CreateWindowExW(exStyle, className, Utf16(caption).c_str(), WS_CHILD | WS_VISIBLE | style,
                         left, top, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
  if (!Hwnd) throw EWindowError("Cannot create control " + Utf8(className));
  // Messages sent while CreateWindowExW is still running come before this, so FromHandle returns
  // null for them.
  SetPropW(Hwnd, kControlProperty, this);
  if (font) SendMessageW(Hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

std::string TControl::Caption() const {
  if (!Hwnd) return {};
  const int n = GetWindowTextLengthW(Hwnd);
  // One character more than the length, because GetWindowTextW counts the closing zero in its
  // limit. The reported length may exceed the real one, so the text is cut to what was actually
  // copied.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(Hwnd, text.data(), n + 1);
  return Utf8(std::wstring_view(text.data(), static_cast<size_t>(got > 0 ? got : 0)));
}

void TControl::SetCaption(const std::string& text) {
  if (Hwnd) SetWindowTextW(Hwnd, Utf16(text).c_str());
}

bool TControl::Enabled() const { return Hwnd && IsWindowEnabled(Hwnd); }

void TControl::SetEnabled(bool enabled) {
  if (Hwnd) EnableWindow(Hwnd, enabled ? TRUE : FALSE);
}

// Reads the control's own style bit, so a control shown inside a hidden parent still counts as
// visible.
bool TControl::Visible() const { return Hwnd && (GetWindowLongW(Hwnd, GWL_STYLE) & WS_VISIBLE); }

void TControl::SetVisible(bool visible) {
  if (Hwnd) ShowWindow(Hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetFocus() {
  // The leading :: picks the Windows function; without it the method's own name would be found.
  if (Hwnd) ::SetFocus(Hwnd);
}

void TLabel::Create(HWND parent, const std::string& caption, int left, int top, HFONT font,
                    int width, int height, DWORD extraStyle) {
  Font = font;
  // A width of zero or less asks for a label that fits its text. It is created with a placeholder
  // width of 1, and AutoSize then replaces the height as well, even a given one.
  AutoSizing = width <= 0;
  CreateNative(parent, -1, L"STATIC", caption, SS_LEFT | extraStyle, 0, left, top,
               width > 0 ? width : 1, height > 0 ? height : 1, font);
  if (AutoSizing) AutoSize();
}

void TLabel::SetCaption(const std::string& text) {
  // Unchanged text skips the measuring and repainting, which would make a frequently updated label
  // flicker.
  if (text == Caption()) return;
  TControl::SetCaption(text);
  if (AutoSizing) AutoSize();
}

void TLabel::AutoSize() {
  HWND h = Handle();
  HDC dc = GetDC(h);
  if (!dc) return;
  // A fresh device context has the system's default font, so the label's own must be selected for
  // the measured size to be right.
  HGDIOBJ previous = Font ? SelectObject(dc, Font) : nullptr;
  const std::string text = Caption();
  RECT r{0, 0, 0, 0};
  // Empty text is measured as one blank, which keeps the height of a line; the width is set to 0
  // below.
  DrawTextW(dc, Utf16(text.empty() ? " " : text).c_str(), -1, &r,
            DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(h, dc);
  // The old extent is repainted by the parent: the label may have shrunk.
  RECT old{};
  // The old rectangle has to be taken before the resize, and is converted from screen to parent
  // coordinates because InvalidateRect expects those.
  GetWindowRect(h, &old);
  HWND parent = GetParent(h);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&old), 2);
  SetWindowPos(h, nullptr, 0, 0, text.empty() ? 0 : r.right, r.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(parent, &old, TRUE);
  InvalidateRect(h, nullptr, TRUE);
}

void TButton::Create(HWND parent, int id, const std::string& caption, int left, int top, int width,
                     int height, HFONT font, bool isDefault) {
  CreateNative(parent, id, L"BUTTON", caption,
               WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, left, top, width,
               height, font);
}

void TButton::Notify(int code) {
  // Other notification codes are dropped, and a button without a handler ignores the click.
  if (code == BN_CLICKED && OnClick) OnClick();
}

void TProgressBar::Create(HWND parent, int left, int top, int width, int height) {
  // The static initializer registers the progress bar class once, when the first bar is created
  // and before CreateNative needs it.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
    return CommonControls().InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)registered;
  CreateNative(parent, -1, PROGRESS_CLASSW, "", 0, 0, left, top, width, height, nullptr);
  SetRange(0, 100);
}

void TProgressBar::SetRange(int minimum, int maximum) {
  if (Handle()) SendMessageW(Handle(), PBM_SETRANGE32, minimum, maximum);
}

void TProgressBar::SetPosition(int position) {
  if (Handle()) SendMessageW(Handle(), PBM_SETPOS, position, 0);
}

}  // namespace zut::ui
