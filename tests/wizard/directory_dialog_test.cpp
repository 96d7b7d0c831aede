/*
 * Checks the folder dialog on a virtual Windows kept in memory. The fixture builds a small C:
 * drive for each test, and Run shows the form with a handler that performs the user's clicks and
 * then presses OK or Cancel, so ShowModal returns without a user. An existing folder put in Edit1
 * before Run is already open in the list when those clicks begin.
 */
#include "wizard/directory_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"

namespace zut {
namespace {

class DirectoryDialogTest : public ::testing::Test {
 protected:
  DirectoryDialogTest() : Scope(Os) {
    // Added unsorted and in mixed case, since the list is expected in an order that ignores case:
    // alpha, Beta, Zeta. Byte order would put alpha last.
    Os.AddDir("C:\\Program Files\\Zeta");
    Os.AddDir("C:\\Program Files\\alpha");
    Os.AddDir("C:\\Program Files\\Beta");
    Os.AddDir("C:\\Program Files\\Secret");
    // Neither this hidden folder nor the file below may appear in the list.
    Os.SetFileAttributes("C:\\Program Files\\Secret", faDirectory | faHidden);
    Os.AddFile("C:\\Program Files\\readme.txt", "");
    Os.AddDir("C:\\Setup");
    Os.SetCurrentDir("C:\\Setup");
  }
  // The list as "level name" texts, open folders marked with "+".
  static std::vector<std::string> Shown(const TFolderTree& tree) {
    std::vector<std::string> r;
    for (const auto& item : tree.Items())
      r.push_back(std::to_string(item.Level) + (item.Open ? "+" : " ") + item.Name);
    return r;
  }
  // Shows the dialog; the user presses OK or Cancel (after acting).
  int Run(TForm3& f, bool ok, const std::function<void()>& act = {}) {
    // The reference to act is good only until Run returns; the next Run sets a new handler before
    // showing the form.
    f.OnShow = [&f, ok, &act] {
      if (act) act();
      if (ok)
        f.BitBtn1Click();
      else
        f.BitBtn2Click();
    };
    return f.ShowModal();
  }

  // Must stay declared before Scope, whose constructor takes it: members are built in this order
  // and destroyed in reverse.
  TMemoryPlatform Os;
  TPlatformScope Scope;
};

TEST_F(DirectoryDialogTest, StartsOnTheCurrentDirectory) {
  TForm3 f;
  EXPECT_EQ(f.Caption, "Select Directory");
  EXPECT_EQ(f.Edit1, "C:\\Program Files");
  EXPECT_EQ(f.DirectoryListBox1.Directory(), "C:\\Setup");
  EXPECT_EQ(f.DriveComboBox1.Drives, "C");
  EXPECT_EQ(f.DriveComboBox1.Drive, 'C');
}

TEST_F(DirectoryDialogTest, AnExistingFolderShowsOpenWithItsSubfolders) {
  TForm3 f;
  for (const char* typed :
       {"c:\\program files", "C:\\PROGRAM FILES\\", "C:\\Setup\\..\\Program Files"}) {
    f.Edit1 = typed;
    EXPECT_EQ(Run(f, true), mrOk);
    // The list's form of the folder replaces the typed one.
    EXPECT_EQ(f.Edit1, "C:\\Program Files") << typed;
    EXPECT_EQ(
        Shown(f.DirectoryListBox1),
        (std::vector<std::string>{"0+C:\\", "1+Program Files", "2 alpha", "2 Beta", "2 Zeta"}));
  }
  f.Edit1 = "c:\\";
  Run(f, true);
  EXPECT_EQ(f.Edit1, "C:\\");
  // The fixture adds neither Users nor WINDOWS; the virtual machine brings them itself.
  EXPECT_EQ(
      Shown(f.DirectoryListBox1),
      (std::vector<std::string>{"0+C:\\", "1 Program Files", "1 Setup", "1 Users", "1 WINDOWS"}));
}

TEST_F(DirectoryDialogTest, AnythingElseLeavesTheListAndIsReturnedAsTyped) {
  TForm3 f;
  // Puts the list on a known folder first, so that an unwanted move by the inputs below would
  // show.
  f.Edit1 = "C:\\Program Files\\Beta";
  Run(f, true);
  const std::vector<std::string> before = Shown(f.DirectoryListBox1);
  for (const char* typed : {"C:\\Program Files\\New Folder", "Q:\\Apps", "",
                            "C:\\Program Files\\readme.txt", "C:\\Prog*", "\\\\server\\share\\dir",
                            "C:\\Program Files\\Beta\\..\\..\\..\\x", "not a path at all"}) {
    f.Edit1 = typed;
    EXPECT_EQ(Run(f, true), mrOk);
    EXPECT_EQ(f.Edit1, typed);
    EXPECT_EQ(f.DirectoryListBox1.Directory(), "C:\\Program Files\\Beta");
    EXPECT_EQ(Shown(f.DirectoryListBox1), before);
  }
  // Typing does not move the list; Cancel reports itself.
  EXPECT_EQ(Run(f, false, [&] { f.Edit1 = "C:\\Setup"; }), mrCancel);
  // C:\Setup exists, but it was typed after the form had taken up Edit1 on showing.
  EXPECT_EQ(f.DirectoryListBox1.Directory(), "C:\\Program Files\\Beta");
}

TEST_F(DirectoryDialogTest, DoubleClickOpensAFolder) {
  TForm3 f;
  f.Edit1 = "C:\\Program Files";
  Run(f, true, [&] {
    // Rows count from the root: 0 is C:, 1 Program Files, 2 alpha, 3 Beta.
    f.DirectoryListBox1DblClick(3);  // Beta
    EXPECT_EQ(f.Edit1, "C:\\Program Files\\Beta");
    EXPECT_EQ(Shown(f.DirectoryListBox1),
              (std::vector<std::string>{"0+C:\\", "1+Program Files", "2+Beta"}));
    f.DirectoryListBox1DblClick(0);  // the root
    EXPECT_EQ(f.Edit1, "C:\\");
    f.DirectoryListBox1DblClick(1);  // Program Files, a subfolder of the root now
    // A row past the end is ignored, so Program Files stays selected.
    f.DirectoryListBox1DblClick(99);
  });
  EXPECT_EQ(f.Edit1, "C:\\Program Files");
}

TEST_F(DirectoryDialogTest, ChoosingADriveShowsItsCurrentFolder) {
  Os.AddDrive('D', 1 << 20);
  Os.AddDir("D:\\Data\\Old");
  TForm3 f;
  ASSERT_EQ(f.DriveComboBox1.Drives, "CD");
  f.Edit1 = "C:\\Program Files";
  Run(f, true, [&] {
    f.DriveComboBox1Change('d');
    EXPECT_EQ(f.DriveComboBox1.Drive, 'D');
    // D: has not been visited yet, so it opens at its root.
    EXPECT_EQ(f.Edit1, "D:\\");
    EXPECT_EQ(Shown(f.DirectoryListBox1), (std::vector<std::string>{"0+D:\\", "1 Data"}));
    // Row 1 is Data; this gives D: a place other than its root to come back to.
    f.DirectoryListBox1DblClick(1);
    // Back to C: where the list was; then to D: where it was.
    f.DriveComboBox1Change('C');
    EXPECT_EQ(f.Edit1, "C:\\Program Files");
    f.DriveComboBox1Change('D');
    EXPECT_EQ(f.Edit1, "D:\\Data");
    // A drive that shows nothing leaves everything as it was.
    f.DriveComboBox1Change('Q');
    EXPECT_EQ(f.DriveComboBox1.Drive, 'D');
    EXPECT_EQ(f.Edit1, "D:\\Data");
  });
  EXPECT_EQ(f.Edit1, "D:\\Data");
}

}  // namespace
}  // namespace zut
