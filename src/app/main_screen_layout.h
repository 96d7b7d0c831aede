// The main screen's arithmetic, free of any window system: the gradient's bands, the layout run on
// every resize, and the place of the bitmap screen.
#pragma once

#include <cstdint>
#include <vector>

namespace zut {

// a * b / c computed in 64 bits and rounded to the nearest integer, halves away from zero;
// -1 when c is 0 or the result does not fit, as the Windows routine answers.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// An RGB value 0x00BBGGRR (system colours already resolved).
using TRGB = uint32_t;

// One full-width band of the gradient: rows Top up to, not including, Bottom.
struct TGradientBand {
  int32_t Top = 0;
  int32_t Bottom = 0;
  TRGB Color = 0;
  bool operator==(const TGradientBand&) const = default;
};

constexpr int32_t kGradientMaxSteps = 255;

// The bands of a vertical gradient of the given height from start (top) to end (bottom) in steps
// 1 to 255 (outside values take the nearer bound). Returns steps + 1 bands; the last one lies
// below the control. With one step, or equal colours, a single band of the start colour.
std::vector<TGradientBand> FountainFillBands(int32_t height, TRGB start, TRGB end, int32_t steps);

// What the resize layout needs to know of the controls at the moment it runs.
struct TMainScreenMeasures {
  int32_t FormWidth = 0;    // the main screen's width
  int32_t ClientWidth = 0;  // MainScreen follows the client area
  int32_t ClientHeight = 0;
  int32_t Image1Width = 32;
  int32_t Setup_NoticeHeight = 13;
  int32_t Setup_HeaderHeight = 0;
};

struct TControlPlace {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TControlPlace&) const = default;
};

// Design positions that the layout leaves alone.
constexpr int32_t kSetupHeaderLeft = 8;
constexpr int32_t kSetupHeader2Left = 18;
constexpr int32_t kImage1Top = 8;

struct TMainScreenLayout {
  int32_t Image1Left = 0;
  int32_t Image1Top = kImage1Top;
  TControlPlace Setup_Notice;  // left, top and width; height as measured
  int32_t Setup_HeaderTop = 1;
  int32_t Setup_Header2Top = 0;
};

// FormResize: the icon 1.5 icon widths from the right edge, the notice across the full width 10
// pixels above the bottom, the second header 2 pixels under the first.
TMainScreenLayout MainScreenLayout(const TMainScreenMeasures& m);

// Where ShowBackgroundBitmap puts the bitmap screen: a 5-pixel margin around the picture, 30
// pixels under the second header; centred, else 20 from the left, else 20 from the right.
TControlPlace BitmapScreenPlace(int32_t pictureWidth, int32_t pictureHeight, int32_t screenWidth,
                                int32_t setupHeader2Top, bool alignCenter, bool alignLeft);

}  // namespace zut
