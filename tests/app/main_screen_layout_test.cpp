/*
 * Checks the arithmetic of the main screen's layout on plain numbers, with no window involved: the
 * rounding of MulDiv, the bands of the background gradient, and the places of the icon, the text
 * lines and the bitmap panel. The rounding rule comes first because the band edges and colours
 * expected further down follow from it.
 */
#include "app/main_screen_layout.h"

#include <gtest/gtest.h>

namespace zut {
namespace {

// 1 * 1 / 2 gives 1 and -3 * 1 / 2 gives -2. The product must be held in more than 32 bits, or
// 0x7FFFFFFF * 2 / 2 would not come back whole. A zero divisor and a result that does not fit both
// give -1.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int32_t a, b, c, expected;
  } cases[] = {
      {1, 768, 255, 3},       {2, 768, 255, 6},       {255, 768, 255, 768},
      {1, 1, 2, 1},           {-1, 1, 2, -1},         {3, 1, 2, 2},
      {-3, 1, 2, -2},         {1, -1, 2, -1},         {1, 1, -2, -1},
      {5, 0, 7, 0},           {7, 3, 0, -1},          {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
      {0x7FFFFFFF, 2, 1, -1}, {127, -255, 254, -128},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST(FountainFillBands, BlueToBlackOverTheScreen) {
  const TRGB blue = 0xFF0000, black = 0;
  auto bands = FountainFillBands(768, blue, black, 255);
  ASSERT_EQ(bands.size(), 256u);
  EXPECT_EQ(bands[0], (TGradientBand{0, 3, blue}));
  EXPECT_EQ(bands[254].Color, black);
  EXPECT_EQ(bands[254].Bottom, 768);
  EXPECT_EQ(bands[255].Top, 768);     // the last band lies below the control...
  EXPECT_EQ(bands[255].Color, blue);  // ...and its blue channel wrapped round: 255 - 256
  // Band 127 is halfway: 255 + MulDiv(127, -255, 254) = 255 - 128 (rounded away from zero).
  EXPECT_EQ(bands[127].Color, 127u << 16);
  for (size_t i = 1; i < bands.size(); ++i) {
    EXPECT_EQ(bands[i].Top, bands[i - 1].Bottom);
    if (i < 255) {
      EXPECT_LE(bands[i].Color >> 16, bands[i - 1].Color >> 16);
    }
  }
}

TEST(FountainFillBands, ChannelsMoveIndependently) {
  // red 0x10 -> 0xF0, green 0x80 -> 0x80, blue 0xF0 -> 0x10 over three steps
  auto bands = FountainFillBands(30, 0xF08010, 0x1080F0, 3);
  // The end colour is reached on the last step, so three steps divide the change by two: red goes
  // 0x10, 0x10 + 0xE0 / 2 = 0x80, 0xF0. The fourth band is the extra one below the control.
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(bands[0].Color, 0xF08010u);
  EXPECT_EQ(bands[1].Color, 0x808080u);
  EXPECT_EQ(bands[2].Color, 0x1080F0u);
  EXPECT_EQ(bands[1], (TGradientBand{10, 20, 0x808080u}));
}

TEST(FountainFillBands, PlainFillAndStepBounds) {
  struct Case {
    TRGB start, end;
    int32_t steps;
    size_t bands;
  } cases[] = {
      {0x0000FF, 0x0000FF, 255, 1},  // equal colours: one plain band
      {0xFF0000, 0x000000, 1, 1},    // one step
      {0xFF0000, 0x000000, 0, 1},    // below the range: one step
      {0xFF0000, 0x000000, -5, 1},  {0xFF0000, 0x000000, 1000, 256},  // above the range: 255 steps
      {0xFF0000, 0x000000, 2, 3},
  };
  for (const Case& c : cases) {
    auto bands = FountainFillBands(100, c.start, c.end, c.steps);
    ASSERT_EQ(bands.size(), c.bands) << c.steps;
    EXPECT_EQ(bands[0].Color, c.start);
    if (c.bands == 1) {
      EXPECT_EQ(bands[0], (TGradientBand{0, 100, c.start}));
    }
  }
}

TEST(MainScreenLayout, ScreenOf1024By768) {
  TMainScreenMeasures m;
  m.FormWidth = m.ClientWidth = 1024;
  m.ClientHeight = 768;
  m.Image1Width = 32;
  m.Setup_NoticeHeight = 13;
  m.Setup_HeaderHeight = 45;
  TMainScreenLayout l = MainScreenLayout(m);
  EXPECT_EQ(l.Image1Left, 976);
  EXPECT_EQ(l.Image1Top, 8);
  // 745 + 13 = 758, so the notice ends 10 pixels above the bottom edge.
  EXPECT_EQ(l.Setup_Notice, (TControlPlace{0, 745, 1024, 13}));
  EXPECT_EQ(l.Setup_HeaderTop, 1);
  EXPECT_EQ(l.Setup_Header2Top, 1 + 45 + 2);
}

TEST(MainScreenLayout, OddIconWidthRoundsTowardZero) {
  TMainScreenMeasures m;
  m.FormWidth = m.ClientWidth = 800;
  m.ClientHeight = 600;
  m.Image1Width = 33;
  // The 16 is half of 33 rounded down; rounding up would put the icon at 750 instead of 751.
  EXPECT_EQ(MainScreenLayout(m).Image1Left, 800 - (33 + 16));
}

TEST(BitmapScreenPlace, AlignmentRules) {
  struct Case {
    int32_t pictureWidth, screenWidth;
    bool center, left;
    int32_t expectedLeft;
  } cases[] = {
      {200, 1024, true, false, 407},  {200, 1024, false, true, 20},
      {200, 1024, false, false, 794}, {200, 1024, true, true, 407},  // centre wins
      {201, 1023, true, false, 406},                                 // a 211-pixel panel: 511 - 105
  };
  // The panel is 10 pixels larger than the picture both ways. A 200-pixel picture makes 210:
  // centred at 512 - 105 = 407, at the left at 20, otherwise at 1024 - 210 - 20 = 794.
  for (const Case& c : cases) {
    TControlPlace p = BitmapScreenPlace(c.pictureWidth, 100, c.screenWidth, 48, c.center, c.left);
    EXPECT_EQ(p.Left, c.expectedLeft) << c.pictureWidth << " " << c.center << c.left;
    EXPECT_EQ(p.Top, 78);
    EXPECT_EQ(p.Width, c.pictureWidth + 10);
    EXPECT_EQ(p.Height, 110);
  }
}

}  // namespace
}  // namespace zut
