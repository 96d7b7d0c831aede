// Drawing pieces of the forms: owned GDI objects, fonts given in points, horizontal colour bands
// (the gradient fill), labels with a drop shadow, centred labels, and off-screen painting.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace zut::ui {

// How an owned handle is given back: a GDI object is deleted, an icon destroyed.
struct TDeleteGdiObject {
  void operator()(HGDIOBJ h) const { DeleteObject(h); }
};
struct TDestroyIcon {
  void operator()(HICON h) const { DestroyIcon(h); }
};

// Owns one handle and gives it back when it goes.
template <typename H, typename Free>
class TOwnedHandle {
 public:
  TOwnedHandle() = default;
  explicit TOwnedHandle(H h) : Handle(h) {}
  ~TOwnedHandle() { Reset(); }
  TOwnedHandle(TOwnedHandle&& o) noexcept : Handle(std::exchange(o.Handle, nullptr)) {}
  TOwnedHandle& operator=(TOwnedHandle&& o) noexcept {
    if (this != &o) {
      Reset();
      Handle = std::exchange(o.Handle, nullptr);
    }
    return *this;
  }
  TOwnedHandle(const TOwnedHandle&) = delete;
  TOwnedHandle& operator=(const TOwnedHandle&) = delete;
  H Get() const { return Handle; }
  explicit operator bool() const { return Handle != nullptr; }
  void Reset(H h = nullptr) {
    if (Handle) Free()(Handle);
    Handle = h;
  }

 private:
  H Handle = nullptr;
};

// A GDI object (font, bitmap, brush, palette) and an icon of our own.
template <typename H>
using TGdiObject = TOwnedHandle<H, TDeleteGdiObject>;
using TIcon = TOwnedHandle<HICON, TDestroyIcon>;

// Selects an object into a device context for one scope.
class TSelect {
 public:
  TSelect(HDC dc, HGDIOBJ object) : Dc(dc), Previous(object ? SelectObject(dc, object) : nullptr) {}
  ~TSelect() {
    if (Previous) SelectObject(Dc, Previous);
  }
  TSelect(const TSelect&) = delete;
  TSelect& operator=(const TSelect&) = delete;

 private:
  HDC Dc;
  HGDIOBJ Previous;
};

// The screen's pixels per logical inch (96 on a standard display).
int ScreenPixelsPerInch();
// A font by face, size in points and boldness.
TGdiObject<HFONT> MakeFont(const std::string& face, int points);

struct TBand {
  int Top = 0;
  int Bottom = 0;
  COLORREF Color = 0;
};

// A palette holding the band colours (up to 256), for palette-based displays.
TGdiObject<HPALETTE> MakeBandPalette(const std::vector<TBand>& bands);
// Fills full-width bands of the area; rows outside it are clipped.
void PaintBands(HDC dc, const RECT& area, const std::vector<TBand>& bands);

// A text label without a window of its own, painted by its form. An ampersand marks an
// accelerator character: the next character is underlined; two ampersands show one.
struct TTextLabel {
  std::string Caption;
  std::string FontName;
  int FontPoints = 8;
  COLORREF Color = 0;
  bool Centered = false;
  RECT Bounds{};  // set by the layout; width and height follow the text unless centred

  // The text's size with this font.
  SIZE Measure(HDC dc) const;
  void Paint(HDC dc) const;
};

// A label drawn twice: the shadow shifted right and down by ShadowOffset, then the text over it.
// Its size includes the offset.
struct TShadowLabel : TTextLabel {
  COLORREF ShadowColor = RGB(255, 255, 255);
  int ShadowOffset = 1;
  SIZE Measure(HDC dc) const;
  void Paint(HDC dc) const;
};

// Paints through an off-screen bitmap copied to the screen in one step; when no bitmap can be
// made, paints straight onto the screen.
class TOffscreen {
 public:
  TOffscreen(HDC screen, int width, int height);
  ~TOffscreen();
  TOffscreen(const TOffscreen&) = delete;
  TOffscreen& operator=(const TOffscreen&) = delete;
  HDC Dc() const { return Memory ? Memory : Screen; }

 private:
  HDC Screen;
  int Width, Height;
  HDC Memory = nullptr;
  TGdiObject<HBITMAP> Bitmap;
  HGDIOBJ Previous = nullptr;
};

}  // namespace zut::ui
