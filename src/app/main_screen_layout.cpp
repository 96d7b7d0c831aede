/*
 * Pure functions that share no state: the window measures its controls, passes the numbers in and
 * applies what comes back. FountainFillBands takes both its band edges and its colours from
 * MulDiv. BitmapScreenPlace needs the second header's top, which MainScreenLayout works out, so
 * the layout comes first.
 */
#include "app/main_screen_layout.h"

#include <algorithm>
#include <limits>

namespace zut {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t num = static_cast<int64_t>(a) * b;
  bool negative = (num < 0) != (c < 0);
  uint64_t n = num < 0 ? static_cast<uint64_t>(-num) : static_cast<uint64_t>(num);
  uint64_t d = c < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
  // Adding d / 2 before dividing does the rounding: 5 / 2 gives (5 + 1) / 2 = 3, and -5 / 2 gives
  // -3.
  uint64_t q = (n + d / 2) / d;  // halves away from zero on the magnitude
  if (q > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return -1;
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

namespace {

int32_t Channel(TRGB c, int shift) { return static_cast<int32_t>((c >> shift) & 0xFF); }

}  // namespace

std::vector<TGradientBand> FountainFillBands(int32_t height, TRGB start, TRGB end, int32_t steps) {
  start &= 0xFFFFFF;
  end &= 0xFFFFFF;
  const int32_t n = std::clamp(steps, 1, kGradientMaxSteps);
  // A single step has to leave here, because the colours below divide by n - 1.
  if (n == 1 || start == end) return {{0, std::max(height, 0), start}};
  std::vector<TGradientBand> bands;
  bands.reserve(n + 1);
  for (int32_t i = 0; i <= n; ++i) {
    TRGB color = 0;
    // Dividing by n - 1 makes band n - 1, the last one inside the control, carry the end colour
    // exactly; band n goes one step past it. For a channel from 0 to 255 with n = 255, band 254
    // gets 255 and band 255 gets 256, which wraps to 0.
    for (int shift : {0, 8, 16}) {
      // Modulo 256: the channel wraps rather than saturates.
      int32_t v =
          Channel(start, shift) + MulDiv(i, Channel(end, shift) - Channel(start, shift), n - 1);
      color |= static_cast<TRGB>(v & 0xFF) << shift;
    }
    // Each Bottom is computed just like the next band's Top, so rounding leaves no gaps or
    // overlaps.
    bands.push_back({MulDiv(i, height, n), MulDiv(i + 1, height, n), color});
  }
  return bands;
}

TMainScreenLayout MainScreenLayout(const TMainScreenMeasures& m) {
  TMainScreenLayout l;
  l.Image1Left = m.FormWidth - (m.Image1Width + m.Image1Width / 2);
  l.Setup_Notice = {0, m.ClientHeight - m.Setup_NoticeHeight - 10, m.ClientWidth,
                    m.Setup_NoticeHeight};
  l.Setup_HeaderTop = 1;
  l.Setup_Header2Top = l.Setup_HeaderTop + m.Setup_HeaderHeight + 2;
  return l;
}

TControlPlace BitmapScreenPlace(int32_t pictureWidth, int32_t pictureHeight, int32_t screenWidth,
                                int32_t setupHeader2Top, bool alignCenter, bool alignLeft) {
  TControlPlace p;
  p.Width = pictureWidth + 10;
  p.Height = pictureHeight + 10;
  p.Top = setupHeader2Top + 30;
  if (alignCenter)
    p.Left = screenWidth / 2 - p.Width / 2;
  else if (alignLeft)
    p.Left = 20;
  else
    p.Left = screenWidth - p.Width - 20;
  return p;
}

}  // namespace zut
