/*
 * Runs a window modally, and loads and paints pictures. ShowModal creates the window, hands the
 * Done flag to the application's loop and destroys the window when that loop returns; EndModal
 * only raises the flag, so a handler of the window itself can call it. TPicture holds at most one
 * of three handle kinds, and the one that is set decides how Draw paints it. TPicturePanel paints
 * its whole client area first and the picture last.
 */
#include "ui/controls.h"

#include "common/text.h"
#include "ui/application.h"
#include "ui/utf16.h"

namespace zut::ui {

void TModalWindow::ShowModal(const TCreateParams& params, const TEvent<void()>& shown) {
  // Cleared before the window exists, so an EndModal called from shown is not overwritten before
  // the loop gets the flag.
  Done = false;
  CreateHandle(params);
  ShowWindow(Handle(), SW_SHOW);
  UpdateWindow(Handle());
  if (shown) shown();
  Application().RunModal(params.Parent, Done, Handle());
  // The loop can also return because the application quit, with the flag still false.
  Done = true;
  // Give the activation back to the owner before this window goes away.
  if (params.Parent) SetActiveWindow(params.Parent);
  DestroyHandle();
}

void TModalWindow::EndModal() { Done = true; }

bool TModalWindow::OnClose() {
  if (OnCloseRequest)
    OnCloseRequest();
  else
    EndModal();
  return true;
}

bool TModalWindow::OnMessage(UINT msg, WPARAM w, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_ACTIVATE:
      // While the window is being deactivated, the focus is still on its child, so this is the
      // moment to remember it.
      if (LOWORD(w) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) FocusedControl = focus;
      } else {
        // The remembered handle may have been destroyed or disabled in the meantime; then the
        // first tab stop takes the focus, or the frame if there is none.
        HWND target = FocusedControl && IsWindow(FocusedControl) && IsWindowEnabled(FocusedControl)
                          ? FocusedControl
                          : GetNextDlgTabItem(Handle(), nullptr, FALSE);
        SetFocus(target ? target : Handle());
      }
      result = 0;
      return true;
    case DM_GETDEFID:
      if (DefaultButtonId == 0) return false;
      // The dialog manager reads the id from the low word and accepts it only with DC_HASDEFID in
      // the high word.
      result = MAKELRESULT(DefaultButtonId, DC_HASDEFID);
      return true;
    default:
      return false;
  }
}

bool TModalWindow::OnEraseBackground(HDC dc) {
  RECT r;
  GetClientRect(Handle(), &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  return true;
}

void TPicture::Clear() {
  if (Bitmap) DeleteObject(Bitmap);
  if (Icon) DestroyIcon(Icon);
  if (Metafile) DeleteEnhMetaFile(Metafile);
  Bitmap = nullptr;
  Icon = nullptr;
  Metafile = nullptr;
  W = H = 0;
}

void TPicture::LoadFromFile(const std::string& path) {
  // The folder is cut off first, so a dot in a folder name is not taken for the extension. For
  // "logo.Bmp" the comparison sees "BMP"; a name without a dot ends in the unknown extension
  // error.
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  std::string upper = UpperCase(ext);
  // The old picture goes before the new one is loaded, so after a failed load the object is empty.
  Clear();
  const std::wstring file = Utf16(path);
  if (upper == "BMP") {
    Bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0,
                                             LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!Bitmap) throw EInvalidGraphic("Bitmap image is not valid");
    BITMAP bm{};
    GetObjectW(Bitmap, sizeof bm, &bm);
    W = bm.bmWidth;
    H = bm.bmHeight;
  } else if (upper == "ICO") {
    Icon = static_cast<HICON>(
        LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
    if (!Icon) throw EInvalidGraphic("Icon image is not valid");
    // LR_DEFAULTSIZE loads the icon at these same system metrics.
    W = GetSystemMetrics(SM_CXICON);
    H = GetSystemMetrics(SM_CYICON);
  } else if (upper == "WMF" || upper == "EMF") {
    Metafile = GetEnhMetaFileW(file.c_str());
    if (!Metafile) throw EInvalidGraphic("Metafile is not valid");
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(Metafile, sizeof header, &header);
    // The bounds include their last row and column: 0 to 99 is 100 pixels.
    W = header.rclBounds.right - header.rclBounds.left + 1;
    H = header.rclBounds.bottom - header.rclBounds.top + 1;
  } else {
    throw EInvalidGraphic(FormatMessage1("Unknown picture file extension (.%s)", ext));
  }
}

void TPicture::Draw(HDC dc, int left, int top) const {
  if (Bitmap) {
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ previous = SelectObject(memory, Bitmap);
    BitBlt(dc, left, top, W, H, memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, so Clear relies on this.
    SelectObject(memory, previous);
    DeleteDC(memory);
  } else if (Icon) {
    DrawIconEx(dc, left, top, Icon, W, H, 0, nullptr, DI_NORMAL);
  } else if (Metafile) {
    RECT r{left, top, left + W, top + H};
    PlayEnhMetaFile(dc, Metafile, &r);
  }
}

bool TPicturePanel::OnPaint(HDC dc, const RECT&) {
  RECT r;
  GetClientRect(Handle(), &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT outer = r;
  DrawEdge(dc, &outer, BDR_RAISEDOUTER, BF_RECT);
  RECT inner = r;
  InflateRect(&inner, -1, -1);
  DrawEdge(dc, &inner, BDR_RAISEDINNER, BF_RECT);
  Picture.Draw(dc, 5, 5);
  return true;
}

}  // namespace zut::ui
