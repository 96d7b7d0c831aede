// The Win32 view of the main screen under Wine: picture loading and the bitmap screen's place.
#include "app/main_setup_win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zut {
namespace {

// A scratch folder for picture files made by the test.
class ScratchFolder {
 public:
  ScratchFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    Path = std::string(temp) + "zut-app-view-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(Path.c_str(), nullptr);
  }
  // The files go first because RemoveDirectoryA only removes an empty folder. A name written twice
  // is listed twice; its second delete just fails and the result is ignored.
  ~ScratchFolder() {
    for (const std::string& f : Files) DeleteFileA(f.c_str());
    RemoveDirectoryA(Path.c_str());
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string file = Path + "\\" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller gets the path and opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    Files.push_back(file);
    return file;
  }
  std::string Path;
  std::vector<std::string> Files;
};

// Appends the low bytes of v, least significant first, as the bitmap headers need: Put(b, 54, 4)
// adds 36 00 00 00 in hex.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 24-bit Windows bitmap of the given size, all grey.
std::vector<uint8_t> MakeBitmap(int width, int height) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 5 gives 15, rounded up to 16,
  // while 200 gives 600 and needs no padding.
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixels = row * static_cast<uint32_t>(height);
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  // The whole file size, both headers included: 60054 bytes for 200 x 100.
  Put(b, 14 + 40 + pixels, 4);
  Put(b, 0, 4);
  Put(b, 14 + 40, 4);
  Put(b, 40, 4);
  Put(b, static_cast<uint32_t>(width), 4);
  Put(b, static_cast<uint32_t>(height), 4);
  Put(b, 1, 2);
  Put(b, 24, 2);
  // Compression, image size, both resolutions and both colour counts; zero is valid for each in an
  // uncompressed 24-bit bitmap.
  for (int i = 0; i < 6; ++i) Put(b, 0, 4);
  b.insert(b.end(), pixels, 0x80);
  return b;
}

TEST(TPicture, LoadsByExtensionOrExplains) {
  ScratchFolder scratch;
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string error;  // empty: loads as 200 x 100
  } cases[] = {
      {"ok.bmp", MakeBitmap(200, 100), ""},
      {"UPPER.BMP", MakeBitmap(200, 100), ""},
      {"anim.gif", {'G', 'I', 'F', '8', '9', 'a'}, "Unknown picture file extension (.gif)"},
      {"noext", MakeBitmap(200, 100), "Unknown picture file extension (.)"},
      {"bad.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'}, "Bitmap image is not valid"},
  };
  // "noext" holds a valid bitmap and is still refused, so the name picks the loader; "bad.bmp"
  // passes that step and fails on its contents.
  for (const Case& c : cases) {
    ui::TPicture picture;
    const std::string file = scratch.Write(c.name, c.bytes);
    if (c.error.empty()) {
      picture.LoadFromFile(file);
      EXPECT_EQ(picture.Width(), 200) << c.name;
      EXPECT_EQ(picture.Height(), 100) << c.name;
    } else {
      try {
        picture.LoadFromFile(file);
        ADD_FAILURE() << c.name << " loaded";
      } catch (const ui::EInvalidGraphic& e) {
        EXPECT_EQ(e.Message, c.error);
      }
      EXPECT_TRUE(picture.Empty());
    }
  }
}

// Takes the first child in Z order as the panel and returns its rectangle in the main window's
// client coordinates. Without a child, panel is null, so callers check it before trusting the
// result.
RECT PanelRect(HWND mainWindow, HWND& panel) {
  panel = GetWindow(mainWindow, GW_CHILD);
  RECT r{};
  GetWindowRect(panel, &r);
  MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(TMainSetupWindow, BitmapScreenFollowsTheAlignment) {
  ScratchFolder scratch;
  const std::string picture = scratch.Write("logo.bmp", MakeBitmap(200, 100));
  struct Case {
    bool center, left;
  } cases[] = {{true, false}, {false, true}, {false, false}, {true, true}};
  LONG firstTop = -1;
  for (const Case& c : cases) {
    TMainSetup logic;
    logic.SetupSettings.AlignCenter = c.center;
    logic.SetupSettings.AlignLeft = c.left;
    TMainSetupWindow window(logic);
    window.CreateForm();
    logic.View = &window;
    window.LookChanged();
    HWND panel = nullptr;
    RECT before = PanelRect(window.Handle(), panel);
    ASSERT_NE(panel, nullptr);
    // The style bit is read directly because IsWindowVisible would also depend on the parent being
    // shown.
    EXPECT_FALSE(GetWindowLongA(panel, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(before.left, 16);
    EXPECT_EQ(before.top, 56);

    // A picture that cannot be loaded leaves the screen hidden where it was.
    const std::string gif = scratch.Write("pic.gif", {'G', 'I', 'F'});
    EXPECT_THROW(logic.ShowBackgroundBitmap(gif), ui::EInvalidGraphic);
    EXPECT_FALSE(GetWindowLongA(panel, GWL_STYLE) & WS_VISIBLE);

    logic.ShowBackgroundBitmap(picture);
    RECT r = PanelRect(window.Handle(), panel);
    const int width = window.ClientWidth();
    EXPECT_EQ(r.right - r.left, 210);
    EXPECT_EQ(r.bottom - r.top, 110);
    // Centring wins when both flags are set, and neither flag means right-aligned. With a client
    // width of 640, the left edge is at 215, 20 or 410.
    const LONG expectedLeft = c.center ? width / 2 - 105 : c.left ? 20 : width - 210 - 20;
    EXPECT_EQ(r.left, expectedLeft) << c.center << c.left;
    // 30 under the second header, which sits under the first: the same for every alignment.
    EXPECT_GT(r.top, 30 + 2);
    // The first case records the top edge, and the later cases must match it.
    if (firstTop < 0) firstTop = r.top;
    EXPECT_EQ(r.top, firstTop);
    EXPECT_TRUE(GetWindowLongA(panel, GWL_STYLE) & WS_VISIBLE);
  }
}

}  // namespace
}  // namespace zut
