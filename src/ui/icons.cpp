/*
 * Draws a floppy disk as palette indices in a 32 by 32 grid and turns the grid into a Windows
 * icon. DrawFloppy paints rectangles over each other, so later calls win and their order matters.
 * MakeIcon then converts each cell twice, into a 32-bit colour pixel and into a bit of the
 * transparency mask. The two must agree, since a clear cell needs both a zero pixel and a set mask
 * bit.
 */
#include "ui/icons.h"

#include <cstdint>

#include "ui/graphics.h"

namespace zut::ui {

namespace {

constexpr int kSize = 32;

// The standard 16-colour palette entries the icons use.
enum TVga : uint8_t { vgClear = 0, vgBlack, vgNavy, vgBlue, vgSilver, vgGray, vgWhite, vgTeal };

COLORREF VgaColor(uint8_t c) {
  switch (c) {
    case vgNavy:
      return RGB(0, 0, 128);
    case vgBlue:
      return RGB(0, 0, 255);
    case vgSilver:
      return RGB(192, 192, 192);
    case vgGray:
      return RGB(128, 128, 128);
    case vgWhite:
      return RGB(255, 255, 255);
    case vgTeal:
      return RGB(0, 128, 128);
    default:
      return RGB(0, 0, 0);
  }
}

struct TPixels {
  uint8_t At[kSize][kSize] = {};  // [y][x], vgClear where transparent
  // Right and bottom are exclusive, and cells outside the grid are ignored.
  void Fill(int l, int t, int r, int b, uint8_t c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        if (x >= 0 && x < kSize && y >= 0 && y < kSize) At[y][x] = c;
  }
};

TPixels DrawFloppy(bool motionLines) {
  TPixels p;
  // With motion lines the disk sits at the right and the lines trail it on the left.
  const int l = motionLines ? 9 : 2, r = motionLines ? 31 : 30;
  const int t = motionLines ? 5 : 2, b = motionLines ? 27 : 30;
  // The parts scale with this width. With motion lines it is 31 - 9 = 22, so the shutter spans x
  // 14 to 25 and y 6 to 12; without them it is 28, and the shutter spans x 9 to 22 and y 3 to 12.
  const int w = r - l;
  p.Fill(l, t, r, b, vgBlack);                                                 // outline
  p.Fill(l + 1, t + 1, r - 1, b - 1, vgNavy);                                  // body
  p.Fill(l + w / 4, t + 1, r - w / 4, t + w * 2 / 5, vgSilver);                // shutter
  p.Fill(r - w / 4 - w / 6, t + 2, r - w / 4 - 1, t + w * 2 / 5 - 1, vgNavy);  // its window
  p.Fill(l + 3, b - w / 2, r - 3, b - 1, vgWhite);                             // label
  // Writing lines every third row: two (y 19 and 22) on the moving disk, three (19, 22 and 25) on
  // the still one.
  for (int y = b - w / 2 + 3; y < b - 2; y += 3) p.Fill(l + 5, y, r - 5, y + 1, vgBlue);
  // Clears cells that the outline and body have already filled, so it has to follow them.
  p.Fill(r - 3, t, r, t + 3, vgClear);  // cut corner
  p.Fill(r - 4, t + 1, r - 3, t + 2, vgBlack);
  if (motionLines) {
    p.Fill(1, 9, 7, 10, vgTeal);
    p.Fill(0, 15, 7, 16, vgTeal);
    p.Fill(2, 21, 7, 22, vgTeal);
  }
  return p;
}

HICON MakeIcon(const TPixels& p) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = kSize;
  bi.bmiHeader.biHeight = -kSize;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  TGdiObject<HBITMAP> color(CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  ReleaseDC(nullptr, screen);
  // The mask: one bit per pixel, rows padded to 16 bits; set bits are transparent.
  uint16_t mask[kSize * 2] = {};
  if (!color || !bits) return LoadIconW(nullptr, IDI_APPLICATION);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint8_t c = p.At[y][x];
      const COLORREF rgb = VgaColor(c);
      // The bitmap wants alpha, red, green, blue from the high byte down, while a COLORREF keeps
      // red lowest, so the channels are put together one by one. Navy becomes 0xFF000080.
      pixels[y * kSize + x] =
          c == vgClear ? 0u
                       : 0xFF000000u | (static_cast<uint32_t>(GetRValue(rgb)) << 16) |
                             (static_cast<uint32_t>(GetGValue(rgb)) << 8) | GetBValue(rgb);
      if (c == vgClear) {
        // A mask row is 32 / 8 = 4 bytes, and the leftmost pixel is the highest bit: x = 10 sets
        // 0x20 in byte 1.
        auto* row = reinterpret_cast<uint8_t*>(mask) + y * (kSize / 8);
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  TGdiObject<HBITMAP> maskBitmap(CreateBitmap(kSize, kSize, 1, 1, mask));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color.Get();
  info.hbmMask = maskBitmap.Get();
  HICON icon = CreateIconIndirect(&info);  // copies both bitmaps
  return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

}  // namespace

TIcon MakeFloppyIcon(bool motionLines) { return TIcon(MakeIcon(DrawFloppy(motionLines))); }

}  // namespace zut::ui
