/*
 * Makes fonts, palettes and labels for forms that paint themselves, and buffers that painting off
 * screen. Text sizes and painting both go through MakeFont, so a measured label matches what is
 * later drawn. Each GDI object has an owner that deletes it, and the selection into a device
 * context is undone before that happens. TOffscreen works by scope: callers draw on Dc(), and its
 * destructor copies the result to the screen.
 */
#include "ui/graphics.h"

#include <algorithm>
#include <memory>

#include "ui/utf16.h"

namespace zut::ui {

int ScreenPixelsPerInch() {
  HDC dc = GetDC(nullptr);
  int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return ppi > 0 ? ppi : 96;
}

TGdiObject<HFONT> MakeFont(const std::string& face, int points) {
  // A negative height asks for the character height without the internal leading.
  int height = -MulDiv(points, ScreenPixelsPerInch(), 72);
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  // At most 31 characters are copied, so the last element of the zeroed array still ends the name.
  const std::wstring name = Utf16(face).substr(0, LF_FACESIZE - 1);
  name.copy(lf.lfFaceName, name.size());
  return TGdiObject<HFONT>(CreateFontIndirectW(&lf));
}

TGdiObject<HPALETTE> MakeBandPalette(const std::vector<TBand>& bands) {
  // An empty list still gives a palette of one black entry; bands past the 256th are left out.
  const size_t count = std::min<size_t>(std::max<size_t>(bands.size(), 1), 256);
  // The trailing parentheses zero the buffer, which leaves peFlags and an unfilled entry at 0.
  // LOGPALETTE already contains one entry, so there is room for one more than needed.
  std::unique_ptr<char[]> buffer(new char[sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY)]());
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.get());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count);
  for (size_t i = 0; i < count && i < bands.size(); ++i) {
    lp->palPalEntry[i].peRed = GetRValue(bands[i].Color);
    lp->palPalEntry[i].peGreen = GetGValue(bands[i].Color);
    lp->palPalEntry[i].peBlue = GetBValue(bands[i].Color);
  }
  return TGdiObject<HPALETTE>(CreatePalette(lp));
}

void PaintBands(HDC dc, const RECT& area, const std::vector<TBand>& bands) {
  for (const TBand& b : bands) {
    // Bands count from the area's top. With an area from 10 to 100, a band from 80 to 120 fills
    // rows 90 to 99, and one that starts at 95 is skipped.
    RECT r{area.left, area.top + b.Top, area.right,
           std::min<LONG>(area.top + b.Bottom, area.bottom)};
    if (r.top >= r.bottom) continue;
    TGdiObject<HBRUSH> brush(CreateSolidBrush(b.Color));
    FillRect(dc, &r, brush.Get());
  }
}

SIZE TTextLabel::Measure(HDC dc) const {
  TGdiObject<HFONT> font = MakeFont(FontName, FontPoints);
  // Declared after the font, so it is destroyed first and the font is no longer selected when it
  // is deleted.
  TSelect select(dc, font.Get());
  RECT r{0, 0, 0, 0};
  // An empty caption still has a line's height.
  const std::string text = Caption.empty() ? " " : Caption;
  DrawTextW(dc, Utf16(text).c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  return SIZE{Caption.empty() ? 0 : r.right - r.left, r.bottom - r.top};
}

namespace {

void DrawCaption(HDC dc, const std::string& text, RECT r, COLORREF color, bool centered) {
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, Utf16(text).c_str(), -1, &r,
            DT_SINGLELINE | DT_NOCLIP | (centered ? DT_CENTER : DT_LEFT));
}

}  // namespace

void TTextLabel::Paint(HDC dc) const {
  TGdiObject<HFONT> font = MakeFont(FontName, FontPoints);
  TSelect select(dc, font.Get());
  DrawCaption(dc, Caption, Bounds, Color, Centered);
}

SIZE TShadowLabel::Measure(HDC dc) const {
  SIZE s = TTextLabel::Measure(dc);
  s.cx += ShadowOffset;
  s.cy += ShadowOffset;
  return s;
}

void TShadowLabel::Paint(HDC dc) const {
  TGdiObject<HFONT> font = MakeFont(FontName, FontPoints);
  TSelect select(dc, font.Get());
  // The shadow goes first, so that the text covers it where the two overlap.
  RECT shadow = Bounds;
  OffsetRect(&shadow, ShadowOffset, ShadowOffset);
  DrawCaption(dc, Caption, shadow, ShadowColor, Centered);
  DrawCaption(dc, Caption, Bounds, Color, Centered);
}

TOffscreen::TOffscreen(HDC screen, int width, int height)
    : Screen(screen), Width(width), Height(height) {
  // Each early return leaves Memory null, which makes Dc() return the screen and the destructor do
  // nothing.
  if (width <= 0 || height <= 0) return;
  Bitmap.Reset(CreateCompatibleBitmap(screen, width, height));
  if (!Bitmap) return;
  Memory = CreateCompatibleDC(screen);
  if (!Memory) return;
  Previous = SelectObject(Memory, Bitmap.Get());
}

TOffscreen::~TOffscreen() {
  if (!Memory) return;
  BitBlt(Screen, 0, 0, Width, Height, Memory, 0, 0, SRCCOPY);
  // The bitmap must leave the context here: the Bitmap member deletes it after this body has run.
  SelectObject(Memory, Previous);
  DeleteDC(Memory);
}

}  // namespace zut::ui
