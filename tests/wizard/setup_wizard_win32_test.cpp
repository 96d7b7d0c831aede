// The Win32 views of the wizard and the directory dialog under Wine: real child windows with
// their captions, the sizes of the forms, and the licence memo's own line count with word wrap.
// The platform header comes before <windows.h>, whose macros share names with its methods.
#include "platform/win32/win32_platform.h"
// (separate block: keep this order)
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "wizard/directory_dialog_win32.h"
#include "wizard/setup_wizard_win32.h"

namespace zut {
namespace {

class TOwnerWindow : public ui::TWindow {};

std::vector<std::string> ChildTexts(HWND parent) {
  std::vector<std::string> texts;
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM l) {
        char buf[512] = {};
        GetWindowTextA(h, buf, sizeof buf);
        reinterpret_cast<std::vector<std::string>*>(l)->push_back(buf);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

class WizardViewTest : public ::testing::Test {
 protected:
  WizardViewTest() : Scope(Os) {
    ui::TCreateParams p;
    p.ClassName = "TWizardViewTestOwner";
    p.Style = WS_POPUP;
    p.Left = p.Top = 0;
    p.Width = p.Height = 10;
    Owner.CreateHandle(p);
    S.SystemDrive = "C:\\";
    S.WorkingFolder = "C:\\zut-no-such-folder";
    S.InstallDir = "Tarrow";
    S.ProgramFolder = "Tarrow";
    Wizard.Settings = &S;
    Wizard.Form3 = &Form3;
    Wizard.FormCreate();
  }
  TWin32Platform Os;
  TPlatformScope Scope;
  TOwnerWindow Owner;
  TSetupSettings S;
  TForm3 Form3;
  TZUT Wizard;
};

TEST_F(WizardViewTest, PagesAreChildWindowsWithTheirCaptions) {
  TZUTWindow window(Wizard, Owner);
  Wizard.Window = &window;
  std::vector<std::string> texts;
  RECT client{};
  Wizard.OnShow = [&] {
    GetClientRect(window.Handle(), &client);
    // The summary as the view shows it.
    Wizard.SetPageIndex(wpFolders);
    Wizard.nextClick();
    window.StateChanged();
    texts = ChildTexts(window.Handle());
    Wizard.cancelClick();
  };
  EXPECT_EQ(Wizard.ShowModal(), mrCancel);
  EXPECT_EQ(client.right, 433);
  EXPECT_EQ(client.bottom, 263);
  const std::set<std::string> all(texts.begin(), texts.end());
  for (const char* caption : {"&Cancel",
                              "&Back",
                              "&Next",
                              "&Install",
                              "Accept",
                              "Decline",
                              "Browse",
                              "Create Folder's and Shortcuts.",
                              "Add Folder to Start Menu",
                              "Add Folder to Desktop",
                              "Add Shortcut to Desktop?",
                              "Add Shortcut to Startmenu?",
                              " Destination  Directory ",
                              "What type of install to Execute",
                              "Full Install ( All Files will be installed )",
                              "Ready to Start Installing Software",
                              "Re Boot Windows After installed",
                              "C:\\Tarrow",
                              "Copy Source",
                              "Copy to",
                              "Install to:\r\n  C:\\Tarrow\r\n\r\nFolders:Tarrow\r\n  \r\n"})
    EXPECT_TRUE(all.count(caption)) << caption;
}

TEST_F(WizardViewTest, LicenceLinesCountAsTheMemoShowsThem) {
  TZUTWindow window(Wizard, Owner);
  Wizard.Window = &window;
  Wizard.View = &window;
  struct Case {
    std::vector<std::string> lines;
    int atLeast, atMost;
  } cases[] = {
      {{}, 0, 0},
      {{"one short line"}, 1, 1},
      {{"a", "", "b"}, 3, 3},
      {{"a", ""}, 2, 2},
      // One line far wider than the memo wraps into several.
      {{std::string(60, 'w') + " " + std::string(60, 'w') + " " + std::string(60, 'w')}, 3, 8},
  };
  std::vector<int> counts;
  Wizard.OnShow = [&] {
    for (const Case& c : cases) {
      Wizard.Memo3 = c.lines;
      counts.push_back(Wizard.Memo3LineCount());
    }
    // A wrapped single line is enough to hold the user on the licence page.
    Wizard.Memo3 = cases[4].lines;
    Wizard.nextClick();
    EXPECT_EQ(Wizard.PageIndex(), wpLicence);
    EXPECT_FALSE(Wizard.next.Enabled);
    Wizard.CloseWizard();
  };
  Wizard.ShowModal();
  ASSERT_EQ(counts.size(), std::size(cases));
  for (size_t i = 0; i < counts.size(); ++i) {
    EXPECT_GE(counts[i], cases[i].atLeast) << i;
    EXPECT_LE(counts[i], cases[i].atMost) << i;
  }
}

TEST_F(WizardViewTest, DirectoryDialogStaysOnTopWithOkFocused) {
  TForm3Window window(Form3, Owner);
  Form3.Window = &window;
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  Form3.Edit1 = windows;
  RECT client{};
  LONG_PTR exStyle = 0;
  std::string focused, edit;
  std::vector<std::string> texts;
  bool looked = false;
  // Looks at the dialog from inside its modal loop once it is up, then cancels it.
  static std::function<void()> look;
  look = [&] {
    if (looked || !window.Handle()) return;
    looked = true;
    GetClientRect(window.Handle(), &client);
    exStyle = GetWindowLongPtrA(window.Handle(), GWL_EXSTYLE);
    char buf[256] = {};
    GetWindowTextA(GetFocus(), buf, sizeof buf);
    focused = buf;
    texts = ChildTexts(window.Handle());
    Form3.BitBtn2Click();
  };
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) { look(); });
  EXPECT_EQ(Form3.ShowModal(), mrCancel);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(looked);
  EXPECT_EQ(client.right, 238);
  EXPECT_EQ(client.bottom, 296);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_EQ(focused, "&OK");
  const std::set<std::string> all(texts.begin(), texts.end());
  for (const char* caption : {"&OK", "&Cancel", "File Location", "Directories", "Drives:"})
    EXPECT_TRUE(all.count(caption)) << caption;
  // The edit box holds the list's form of the Windows folder.
  EXPECT_TRUE(all.count(Form3.Edit1)) << Form3.Edit1;
}

}  // namespace
}  // namespace zut
