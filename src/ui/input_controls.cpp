/*
 * Implements the input controls of the forms on top of the system's EDIT, BUTTON and STATIC
 * classes. Create picks the class and styles; afterwards the native window holds the text and
 * check state, and the getters ask it each time. Notifications come in through Notify, which
 * passes the relevant code on to the control's event. Owner drawing takes another path: the form
 * receives WM_DRAWITEM, ReflectOwnerDraw finds the control by its handle, and TSpeedButton paints
 * itself in DrawItem.
 */
#include "ui/input_controls.h"

#include <algorithm>

#include "ui/graphics.h"
#include "ui/utf16.h"

namespace zut::ui {

// Returns false for a window that is not one of our controls or does not draw itself, so the
// caller can still handle the message.
bool ReflectOwnerDraw(UINT msg, WPARAM, LPARAM l, LRESULT& result) {
  if (msg != WM_DRAWITEM) return false;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
  TControl* control = TControl::FromHandle(item->hwndItem);
  TOwnerDrawn* drawn = control ? control->OwnerDrawn() : nullptr;
  if (!drawn) return false;
  drawn->DrawItem(*item);
  result = TRUE;
  return true;
}

bool HandleNextDialogControl(HWND form, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_NEXTDLGCTL) return false;
  // With a nonzero low word in lParam, wParam is the window to focus. Otherwise wParam is a
  // direction, nonzero for the previous tab stop and zero for the next.
  HWND target =
      LOWORD(l) ? reinterpret_cast<HWND>(w) : GetNextDlgTabItem(form, GetFocus(), w ? TRUE : FALSE);
  if (target) SetFocus(target);
  // The message counts as handled even when there was no control to move to.
  return true;
}

bool TInputForm::OnMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
  if (ReflectOwnerDraw(msg, w, l, result)) return true;
  if (HandleNextDialogControl(Handle(), msg, w, l)) {
    result = 0;
    return true;
  }
  // What is left goes to the modal window, which needs it for focus on activation and for the
  // default button.
  return TModalWindow::OnMessage(msg, w, l, result);
}

void TEdit::Create(HWND parent, int id, const std::string& text, int left, int top, int width,
                   int height, HFONT font, bool flat) {
  CreateNative(parent, id, L"EDIT", text, WS_TABSTOP | ES_AUTOHSCROLL | (flat ? WS_BORDER : 0),
               flat ? 0 : WS_EX_CLIENTEDGE, left, top, width, height, font);
}

void TEdit::SetText(const std::string& text) {
  // Setting the text of an edit control raises EN_CHANGE and moves the caret. Skipping equal text
  // avoids both, and lets an OnChange handler write the same text back without calling itself
  // again.
  if (text != Caption()) SetCaption(text);
}

void TEdit::Notify(int code) {
  if (code == EN_CHANGE && OnChange) OnChange();
}

void TMemo::Create(HWND parent, int id, int left, int top, int width, int height, HFONT font,
                   const TMemoStyle& s) {
  DWORD style = ES_MULTILINE | ES_AUTOVSCROLL;
  // A multiline edit wraps its lines exactly when it cannot scroll sideways, so leaving this style
  // out turns wrapping on.
  if (!s.WordWrap) style |= ES_AUTOHSCROLL;
  if (s.ReadOnly) style |= ES_READONLY;
  if (s.VerticalScrollBar) style |= WS_VSCROLL;
  if (s.TabStop) style |= WS_TABSTOP;
  CreateNative(parent, id, L"EDIT", "", style, s.Border ? WS_EX_CLIENTEDGE : 0, left, top, width,
               height, font);
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets a break too; LineCount takes the empty line after it off again.
  for (const std::string& line : lines) text += line + "\r\n";
  if (text != Caption()) SetCaption(text);
}

int TMemo::LineCount() const {
  if (!Handle()) return 0;
  const std::string text = Caption();
  // An empty edit control reports one line, so this case is answered before asking it.
  if (text.empty()) return 0;
  // Counts lines as displayed, so a wrapped line counts more than once. Without wrapping, SetLines
  // with "a" and "b" makes the control report 3, and the final break brings that down to 2.
  int n = static_cast<int>(SendMessageW(Handle(), EM_GETLINECOUNT, 0, 0));
  if (text.back() == '\n' || text.back() == '\r') --n;  // the empty line after the last break
  return std::max(n, 0);
}

void TCheckBox::Create(HWND parent, int id, const std::string& caption, int left, int top,
                       int width, int height, HFONT font) {
  // The automatic style flips the check mark by itself, so Checked() already gives the new state
  // when OnClick runs.
  CreateNative(parent, id, L"BUTTON", caption, WS_TABSTOP | BS_AUTOCHECKBOX, 0, left, top, width,
               height, font);
}

bool TCheckBox::Checked() const {
  return Handle() && SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  // BM_SETCHECK sends no BN_CLICKED, so setting the state from code does not run OnClick.
  if (Handle() && checked != Checked())
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Notify(int code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

void TRadioButton::Create(HWND parent, int id, const std::string& caption, int left, int top,
                          int width, int height, HFONT font, bool firstOfGroup) {
  // This is not the automatic style: a click only notifies, and the mark moves through SetChecked.
  // Whoever handles OnClick must therefore also uncheck the other buttons of the group. WS_GROUP
  // on the first button marks where the arrow keys' range begins.
  CreateNative(parent, id, L"BUTTON", caption,
               WS_TABSTOP | BS_RADIOBUTTON | (firstOfGroup ? WS_GROUP : 0), 0, left, top, width,
               height, font);
}

bool TRadioButton::Checked() const {
  return Handle() && SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TRadioButton::SetChecked(bool checked) {
  if (Handle() && checked != Checked())
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::Notify(int code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

void TGroupBox::Create(HWND parent, const std::string& caption, int left, int top, int width,
                       int height, HFONT font) {
  CreateNative(parent, -1, L"BUTTON", caption, BS_GROUPBOX, 0, left, top, width, height, font);
}

void TSeparator::Create(HWND parent, int left, int top, int width) {
  // Two pixels are the height of the etched line itself, one dark and one light row.
  CreateNative(parent, -1, L"STATIC", "", SS_ETCHEDHORZ, 0, left, top, width, 2, nullptr);
}

void TIconImage::Create(HWND parent, HICON icon, int left, int top) {
  CreateNative(parent, -1, L"STATIC", "", SS_ICON, 0, left, top, 32, 32, nullptr);
  // The control only shows the handle and does not take it over, so the caller must keep the icon
  // alive as long as the control.
  SendMessageW(Handle(), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

void TSpeedButton::Create(HWND parent, int id, const std::string& caption, TGlyph glyph, int left,
                          int top, int width, int height, HFONT font) {
  // Stored before the window is created, because DrawItem reads both as soon as the button is
  // painted.
  Glyph = glyph;
  Font = font;
  CreateNative(parent, id, L"BUTTON", caption, WS_TABSTOP | BS_OWNERDRAW, 0, left, top, width,
               height, font);
}

void TSpeedButton::Notify(int code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

namespace {

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  RECT r{left, top, right, bottom};
  TGdiObject<HBRUSH> brush(CreateSolidBrush(color));
  FillRect(dc, &r, brush.Get());
}

// A filled polygon in one colour.
void FillShape(HDC dc, const std::vector<POINT>& points, COLORREF color) {
  TGdiObject<HBRUSH> brush(CreateSolidBrush(color));
  // The pen has the fill's colour; without it the polygon would get the outline of whatever pen is
  // selected in the context.
  TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, color));
  // Both selections are declared after the brush and pen, so they are undone before those are
  // deleted.
  TSelect b(dc, brush.Get());
  TSelect p(dc, pen.Get());
  Polygon(dc, points.data(), static_cast<int>(points.size()));
}

// A 16 by 16 glyph with its top left corner at (x, y); grey when the button is disabled.
void DrawGlyph(HDC dc, TGlyph glyph, int x, int y, bool enabled) {
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  switch (glyph) {
    case TGlyph::glCancel: {  // a red cross
      const COLORREF red = enabled ? RGB(192, 0, 0) : grey;
      // One bar of the cross, from top left to bottom right; the next call mirrors it.
      FillShape(dc, {{x + 2, y + 4}, {x + 4, y + 2}, {x + 13, y + 11}, {x + 11, y + 13}}, red);
      FillShape(dc, {{x + 11, y + 2}, {x + 13, y + 4}, {x + 4, y + 13}, {x + 2, y + 11}}, red);
      break;
    }
    case TGlyph::glBack:  // a green arrow to the left
      FillShape(dc,
                {{x + 1, y + 8},
                 {x + 8, y + 1},
                 {x + 8, y + 5},
                 {x + 14, y + 5},
                 {x + 14, y + 11},
                 {x + 8, y + 11},
                 {x + 8, y + 15}},
                enabled ? RGB(0, 128, 0) : grey);
      break;
    case TGlyph::glNext:  // a green arrow to the right
      FillShape(dc,
                {{x + 14, y + 8},
                 {x + 7, y + 1},
                 {x + 7, y + 5},
                 {x + 1, y + 5},
                 {x + 1, y + 11},
                 {x + 7, y + 11},
                 {x + 7, y + 15}},
                enabled ? RGB(0, 128, 0) : grey);
      break;
    case TGlyph::glInstall:  // a disk with a downward arrow
      FillBox(dc, x + 1, y + 1, x + 15, y + 15, enabled ? RGB(24, 40, 120) : grey);
      // The shutter and label keep their light colours when disabled; only the body and the arrow
      // turn grey.
      FillBox(dc, x + 4, y + 1, x + 12, y + 6, RGB(220, 220, 220));
      FillBox(dc, x + 3, y + 9, x + 13, y + 15, RGB(255, 255, 255));
      FillShape(dc, {{x + 8, y + 14}, {x + 5, y + 10}, {x + 11, y + 10}},
                enabled ? RGB(0, 128, 0) : grey);
      break;
    case TGlyph::glNone:
      break;
  }
}

}  // namespace

// Paints the whole button from the state in item: background, edge, glyph, text and focus
// rectangle, in that order.
void TSpeedButton::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pressed = item.itemState & ODS_SELECTED;
  const bool focused = item.itemState & ODS_FOCUS;
  const bool enabled = !(item.itemState & ODS_DISABLED);
  // Wipes what an earlier state left behind, such as an edge or a focus rectangle.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // Flat: the edge shows only while the button is pressed or has the focus.
  if (pressed)
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  else if (focused)
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  // A pressed button moves its glyph and text one pixel right and down.
  const int offset = pressed ? 1 : 0;
  const std::wstring text = Utf16(Caption());
  // Must come before the measuring, so that the width is that of the font drawn with. A null font
  // leaves the context's own font in place.
  TSelect font(dc, Font);
  RECT measure{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
  // 16 pixels of glyph and a gap of 4.
  const int glyphWidth = Glyph == TGlyph::glNone ? 0 : 20;
  const int width = glyphWidth + (measure.right - measure.left);
  // Centres glyph and text as one block. In a button 100 wide with text 40 wide the block is 60,
  // so the glyph starts at 20 and the text at 40.
  const int left = r.left + ((r.right - r.left) - width) / 2 + offset;
  const int middle = (r.top + r.bottom) / 2 + offset;
  // Half of the glyph's 16 pixels lie above the middle.
  DrawGlyph(dc, Glyph, left, middle - 8, enabled);
  RECT textRect{left + glyphWidth, r.top + offset, r.right, r.bottom + offset};
  SetBkMode(dc, TRANSPARENT);
  if (enabled) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  } else {
    // The engraved look of disabled text.
    RECT shadow = textRect;
    // The light copy lies one pixel right and down and is drawn first, so the grey text stays
    // readable on top.
    OffsetRect(&shadow, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, text.c_str(), -1, &shadow, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  if (focused) {
    RECT f = r;
    // Three pixels in, clear of the edge. DrawFocusRect inverts pixels, so a second call on the
    // same spot would erase it; the fresh background above rules that out.
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

}  // namespace zut::ui
