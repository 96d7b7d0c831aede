/*
 * Wraps the native list box and combo box, and paints the check boxes and folder glyphs of the
 * owner-drawn lists. Callers hand over whole lists; the classes keep a copy, refill the control
 * when the copy differs, and use a row's number as the index into that copy. The user's choices
 * arrive through Notify, or for check marks through a window subclass, and go on to the caller's
 * events. Create has to come first, since the setters work on the window handle.
 */
#include "ui/list_controls.h"

#include "common/text.h"
#include "ui/common_controls.h"
#include "ui/graphics.h"
#include "ui/utf16.h"

namespace zut::ui {

// No sort style is set, so rows stay in the order they were added and a row number is valid as an
// index into Items, Checks and Folders. LBS_NOTIFY is what makes the control send the selection
// and double-click codes that Notify handles.
void TListBox::CreateList(HWND parent, int id, DWORD extraStyle, int left, int top, int width,
                          int height, HFONT font) {
  CreateNative(parent, id, L"LISTBOX", "",
               WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | extraStyle,
               WS_EX_CLIENTEDGE, left, top, width, height, font);
}

void TListBox::Create(HWND parent, int id, int left, int top, int width, int height, HFONT font) {
  CreateList(parent, id, 0, left, top, width, height, font);
}

void TListBox::SetItems(const std::vector<std::string>& items) {
  // Refilling would drop the selection and the scroll position, so an equal list changes nothing.
  // Before the window exists the items are not even remembered.
  if (items == Items || !Handle()) return;
  Items = items;
  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
  for (const std::string& item : items)
    SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16(item).c_str()));
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  // Nothing was painted while redrawing was off, so the whole list has to be marked for painting
  // now.
  InvalidateRect(Handle(), nullptr, TRUE);
}

int TListBox::ItemIndex() const {
  if (!Handle()) return -1;
  const LRESULT r = SendMessageW(Handle(), LB_GETCURSEL, 0, 0);
  return r == LB_ERR ? -1 : static_cast<int>(r);
}

// An index of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so OnSelect is not
// raised by a change made here.
void TListBox::SetItemIndex(int index) {
  if (Handle() && index != ItemIndex()) SendMessageW(Handle(), LB_SETCURSEL, index, 0);
}

void TListBox::Notify(int code) {
  if (code == LBN_SELCHANGE && OnSelect) OnSelect();
  if (code == LBN_DBLCLK && OnDoubleClick) OnDoubleClick();
}

namespace {

constexpr int kCheckSize = 13;

int LineHeight(HWND h, HFONT font) {
  HDC dc = GetDC(h);
  TEXTMETRICW tm{};
  {
    TSelect select(dc, font);
    GetTextMetricsW(dc, &tm);
  }
  ReleaseDC(h, dc);
  return tm.tmHeight;
}

// Background and text colours of an owner-drawn list item.
void PaintItemBackground(const DRAWITEMSTRUCT& item, RECT area) {
  const bool selected = item.itemState & ODS_SELECTED;
  FillRect(item.hDC, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(item.hDC, TRANSPARENT);
}

}  // namespace

void TCheckListBox::Create(HWND parent, int id, int left, int top, int width, int height,
                           HFONT font) {
  Font = font;
  // LBS_HASSTRINGS makes the control keep the texts itself. Without it an owner-drawn list box
  // would store the pointer given to LB_ADDSTRING as the item's data, the place MirrorCheck uses
  // for the check.
  CreateList(parent, id, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, left, top, width, height, font);
  // A row holds the taller of text and check box plus two pixels: a 16 pixel font gives 18, an 11
  // pixel font gives 13 + 2 = 15.
  SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, std::max(LineHeight(Handle(), font), kCheckSize) + 2);
  // The subclass holds a plain pointer to this object, which must therefore stay at its address as
  // long as the window lives.
  CommonControls().SetWindowSubclass(Handle(), &TCheckListBox::Subclass, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TCheckListBox::SetCheckItems(const std::vector<TItem>& items) {
  std::vector<std::string> texts;
  std::vector<bool> checks;
  for (const TItem& item : items) {
    texts.push_back(item.Text);
    checks.push_back(item.Checked);
  }
  SetItems(texts);
  if (checks != Checks) {
    Checks = checks;
    for (size_t i = 0; i < Checks.size(); ++i) MirrorCheck(static_cast<int>(i));
    InvalidateRect(Handle(), nullptr, FALSE);
  }
}

void TCheckListBox::MirrorCheck(int index) {
  SendMessageW(Handle(), LB_SETITEMDATA, index, Checked(index) ? 1 : 0);
}

// An index outside Checks, -1 included, counts as unchecked, so callers need no range test of
// their own.
bool TCheckListBox::Checked(int index) const {
  return index >= 0 && index < static_cast<int>(Checks.size()) &&
         Checks[static_cast<size_t>(index)];
}

void TCheckListBox::Toggle(int index) {
  if (index < 0 || index >= static_cast<int>(Checks.size())) return;
  Checks[static_cast<size_t>(index)] = !Checks[static_cast<size_t>(index)];
  MirrorCheck(index);
  RECT r{};
  SendMessageW(Handle(), LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  InvalidateRect(Handle(), &r, FALSE);
  // Raised last, when the new state is stored and mirrored, so a handler that asks Checked gets
  // the new value.
  if (OnToggle) OnToggle(index, Checks[static_cast<size_t>(index)]);
}

LRESULT CALLBACK TCheckListBox::Subclass(HWND h, UINT msg, WPARAM w, LPARAM l, UINT_PTR,
                                         DWORD_PTR data) {
  auto* self = reinterpret_cast<TCheckListBox*>(data);
  switch (msg) {
    case WM_KEYDOWN:
      if (w == VK_SPACE) {
        const LRESULT caret = SendMessageW(h, LB_GETCARETINDEX, 0, 0);
        if (caret != LB_ERR) {
          // Space acts on the row with the caret, which is selected first so that selection and
          // toggled row agree. OnSelect stays silent, as the message comes from code.
          SendMessageW(h, LB_SETCURSEL, caret, 0);
          self->Toggle(static_cast<int>(caret));
        }
        return 0;
      }
      break;
    case WM_CHAR:
      if (w == ' ') return 0;  // no search for a blank
      break;
    case WM_LBUTTONDOWN: {
      // The list box handles the click first, so the row is already selected when OnToggle runs.
      const LRESULT r = CommonControls().DefSubclassProc(h, msg, w, l);
      const int x = static_cast<short>(LOWORD(l));
      const LRESULT hit = SendMessageW(h, LB_ITEMFROMPOINT, 0, l);
      // The high word is nonzero for a point outside the list. The box spans x = 2 to 14 and the
      // text area starts at 18, so a click at 16 still toggles while one at 17 only selects.
      if (HIWORD(hit) == 0 && x < kCheckSize + 4) self->Toggle(LOWORD(hit));
      return r;
    }
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message a window gets. Removal needs the same procedure and id
      // (1) as the installation in Create.
      CommonControls().RemoveWindowSubclass(h, &TCheckListBox::Subclass, 1);
      break;
    default:
      break;
  }
  return CommonControls().DefSubclassProc(h, msg, w, l);
}

void TCheckListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  // Windows passes -1 when an empty list box has the focus: there is no row to draw.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const int index = static_cast<int>(item.itemID);
  RECT r = item.rcItem;
  FillRect(item.hDC, &r, GetSysColorBrush(COLOR_WINDOW));
  // Centres the box: in a row from 0 to 18 its top is (0 + 18 - 13) / 2 = 2. The highlight is
  // painted only from the text area on, so the box keeps the plain window background.
  const int top = (r.top + r.bottom - kCheckSize) / 2;
  RECT box{r.left + 2, top, r.left + 2 + kCheckSize, top + kCheckSize};
  DrawFrameControl(item.hDC, &box, DFC_BUTTON,
                   DFCS_BUTTONCHECK | DFCS_FLAT | (Checked(index) ? DFCS_CHECKED : 0));
  RECT text{box.right + 3, r.top, r.right, r.bottom};
  PaintItemBackground(item, text);
  TSelect font(item.hDC, Font);
  if (index < static_cast<int>(Items.size())) {
    RECT t = text;
    t.left += 1;
    DrawTextW(item.hDC, Utf16(Items[static_cast<size_t>(index)]).c_str(), -1, &t,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &text);
}

void TFolderTreeList::Create(HWND parent, int id, int left, int top, int width, int height,
                             HFONT font) {
  Font = font;
  CreateList(parent, id, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, left, top, width, height, font);
  SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, std::max(LineHeight(Handle(), font), 14) + 2);
}

void TFolderTreeList::SetFolders(const std::vector<TFolderListItem>& items) {
  if (items == Folders && !items.empty()) return;
  Folders = items;
  std::vector<std::string> texts;
  int current = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    texts.push_back(items[i].Name);
    // Later open folders overwrite earlier ones, so the deepest of the path wins: open, open,
    // closed gives row 1. With none open, -1 clears the selection.
    if (items[i].Open) current = static_cast<int>(i);
  }
  Items.clear();  // the names alone do not show a change of levels
  SetItems(texts);
  // Must follow SetItems, because refilling the control loses its selection.
  SetItemIndex(current);
}

namespace {

// A 16 by 14 folder glyph, open or closed.
void DrawFolder(HDC dc, int x, int y, bool open) {
  // FillRect leaves out the right and bottom edges. Later boxes cover earlier ones: the face, one
  // pixel smaller on each side, leaves the edge colour standing as an outline.
  auto box = [dc](int l, int t, int r, int b, COLORREF c) {
    RECT rc{l, t, r, b};
    TGdiObject<HBRUSH> brush(CreateSolidBrush(c));
    FillRect(dc, &rc, brush.Get());
  };
  const COLORREF edge = RGB(128, 96, 0), face = RGB(255, 220, 96), front = RGB(255, 240, 160);
  box(x + 1, y + 1, x + 7, y + 4, edge);  // the tab
  box(x + 1, y + 3, x + 15, y + 13, edge);
  box(x + 2, y + 4, x + 14, y + 12, face);
  if (open) box(x + 4, y + 7, x + 15, y + 13, front);
}

}  // namespace

void TFolderTreeList::DrawItem(const DRAWITEMSTRUCT& item) {
  if (item.itemID == static_cast<UINT>(-1)) return;
  const size_t index = item.itemID;
  RECT r = item.rcItem;
  FillRect(item.hDC, &r, GetSysColorBrush(COLOR_WINDOW));
  if (index >= Folders.size()) return;
  const TFolderListItem& folder = Folders[index];
  // Each level moves the row 10 pixels right: at level 2 with r.left 0 the glyph starts at 22 and
  // the text area at 41.
  const int indent = r.left + 2 + folder.Level * 10;
  DrawFolder(item.hDC, indent, (r.top + r.bottom) / 2 - 7, folder.Open);
  RECT text{indent + 19, r.top, r.right, r.bottom};
  TSelect font(item.hDC, Font);
  RECT measure{0, 0, 0, 0};
  const std::wstring name = Utf16(folder.Name);
  // Measured with the list's font already selected, so that the highlight is only as wide as the
  // name plus two pixels on each side, cut off at the row's end.
  DrawTextW(item.hDC, name.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  text.right = std::min<LONG>(r.right, text.left + measure.right + 4);
  PaintItemBackground(item, text);
  RECT t = text;
  t.left += 2;
  DrawTextW(item.hDC, name.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &text);
}

void TDrivePicker::Create(HWND parent, int id, int left, int top, int width, int height,
                          HFONT font) {
  // A combo box counts its dropped-down list in the window height, so height has to leave room for
  // it.
  CreateNative(parent, id, L"COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, left, top,
               width, height, font);
}

void TDrivePicker::SetDrives(const std::string& letters, char current) {
  if (!Handle()) return;
  if (letters != Letters) {
    Letters = letters;
    SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
    for (char c : letters) {
      const std::string item = LowerCase(std::string(1, c)) + ":";
      SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16(item).c_str()));
    }
  }
  const size_t at = letters.find(current);
  // The position in Letters is also the row: "CDE" with 'D' gives 1. The search minds case, and a
  // letter not found gives -1, which clears the selection and equals what CB_GETCURSEL returns
  // when nothing is selected.
  const WPARAM index = at == std::string::npos ? static_cast<WPARAM>(-1) : at;
  if (static_cast<WPARAM>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)) != index)
    SendMessageW(Handle(), CB_SETCURSEL, index, 0);
}

void TDrivePicker::Notify(int code) {
  if (code != CBN_SELCHANGE || !OnChange) return;
  const LRESULT index = SendMessageW(Handle(), CB_GETCURSEL, 0, 0);
  if (index >= 0 && static_cast<size_t>(index) < Letters.size())
    OnChange(Letters[static_cast<size_t>(index)]);
}

}  // namespace zut::ui
