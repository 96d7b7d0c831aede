/*
 * Drives a TZUT wizard without a window: the tests set the settings, a stated licence line count
 * and an in-memory platform, call the click handlers a user would trigger, then read back the
 * page, buttons, memos and lists. The fixture's Make wires a new wizard and runs FormCreate; Shown
 * also runs FormShow, which loads what depends on the settings and the disk. Tests of closing put
 * their actions in OnShow, because ShowModal returns only after something inside it closes the
 * wizard. The last test starts from TSetupApplication instead, to cover the main screen's part in
 * the start.
 */
#include "wizard/setup_wizard.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/setup_application.h"
#include "platform/memory/memory_platform.h"

namespace zut {
namespace {

// The window side as a test states it: the licence memo's line count.
class TFakeView : public TZUTView {
 public:
  // The walk stops on the licence page from two lines up; with 0 or 1 it goes straight from page 0
  // to page 2.
  int Lines = 0;
  // Only ever grows, and the fixture's one view serves each wizard made in a test, so compare
  // against a count taken beforehand.
  int Repaints = 0;
  int Memo3LineCount() override { return Lines; }
  void StateChanged() override { ++Repaints; }
};

class WizardTest : public ::testing::Test {
 protected:
  WizardTest() : Scope(Os) {
    S.SystemDrive = "C:\\";
    S.WorkingFolder = "C:\\WINDOWS\\Temp\\q";
    // A bare name, so the destination is derived: C:\Tarrow, or C:\Program Files\Tarrow when
    // AddToProgramFiles is set.
    S.InstallDir = "Tarrow";
    Os.AddDir(S.WorkingFolder);
  }
  // A wizard made as the program makes it, shown as the main screen shows it.
  TZUT& Make() {
    // Assigning here destroys the wizard of an earlier call, so a reference from a previous Make
    // or Shown dangles afterwards. Settings, view and dialog are the fixture's own and keep their
    // state between wizards.
    Wizard = std::make_unique<TZUT>();
    Wizard->Settings = &S;
    Wizard->Form3 = &Form3;
    Wizard->View = &View;
    Wizard->FormCreate();
    return *Wizard;
  }
  TZUT& Shown() {
    TZUT& z = Make();
    // Calls the handler directly, with no modal loop, so a test can go on clicking in plain
    // sequence.
    z.FormShow();
    return z;
  }

  // Declaration order matters: members are destroyed in reverse, so the wizard goes before the
  // settings, dialog and view it points to, and the scope ends before the platform it refers to.
  TMemoryPlatform Os;
  TPlatformScope Scope;
  TSetupSettings S;
  TForm3 Form3;
  TFakeView View;
  std::unique_ptr<TZUT> Wizard;
};

// The button bar's state on a page of the walk.
void ExpectButtons(const TZUT& z) {
  const int page = z.PageIndex();
  EXPECT_EQ(z.back.Enabled, page != wpWarning) << "page " << page;
  // On the licence page Accept is the way forward, and on the ready page Install takes the place
  // of Next.
  EXPECT_EQ(z.next.Enabled, page != wpLicence && page != wpReady) << "page " << page;
  EXPECT_EQ(z.install.Visible, page == wpReady) << "page " << page;
}

// Turns a walk into text such as "0 2 5", so a failed comparison prints the whole route. The space
// goes before each number but the first, and an empty walk gives an empty string.
std::string Join(const std::vector<int>& pages) {
  std::ostringstream out;
  for (size_t i = 0; i < pages.size(); ++i) out << (i ? " " : "") << pages[i];
  return out.str();
}

// Three settings decide the stops between 0 and 5: page 1 needs at least two licence lines, page 3
// a program folder and page 4 the work station prompt. Two lines, no folder and the prompt on
// therefore give 0 1 2 4 5. Back must follow the same rules in reverse.
TEST_F(WizardTest, NextAndBackThroughEveryPageRule) {
  struct Case {
    int licenceLines;
    const char* programFolder;
    bool workStation;
    const char* forward;  // pages where Next (Accept on the licence) stops
    const char* backward;
  } cases[] = {
      {0, "", false, "0 2 5", "5 2 0"},
      {0, "", true, "0 2 4 5", "5 4 2 0"},
      {0, "Tarrow", false, "0 2 3 5", "5 3 2 0"},
      {0, "Tarrow", true, "0 2 3 4 5", "5 4 3 2 0"},
      {1, "", false, "0 2 5", "5 2 0"},
      {1, "Tarrow", true, "0 2 3 4 5", "5 4 3 2 0"},
      {2, "", false, "0 1 2 5", "5 2 1 0"},
      {2, "", true, "0 1 2 4 5", "5 4 2 1 0"},
      {2, "Tarrow", false, "0 1 2 3 5", "5 3 2 1 0"},
      {40, "Tarrow", true, "0 1 2 3 4 5", "5 4 3 2 1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.licenceLines) + " lines, folder '" + c.programFolder + "'" +
                 (c.workStation ? ", work station" : ""));
    S.ProgramFolder = c.programFolder;
    S.WorkStationPrompt = c.workStation;
    View.Lines = c.licenceLines;
    TZUT& z = Shown();
    std::vector<int> forward{z.PageIndex()};
    ExpectButtons(z);
    // The longest route has six pages, so the limit of ten only matters when a page fails to
    // advance: the test then fails on the comparison and does not hang.
    while (z.PageIndex() != wpReady && forward.size() < 10) {
      // Choosing by the button's state lets one loop pass the licence page, where Next is
      // disabled.
      if (z.next.Enabled)
        z.nextClick();
      else
        z.acceptClick();
      forward.push_back(z.PageIndex());
      ExpectButtons(z);
    }
    EXPECT_EQ(Join(forward), c.forward);
    // Starts where the forward walk ended, so a wrong forward route usually makes this comparison
    // fail as well.
    std::vector<int> backward{z.PageIndex()};
    while (z.PageIndex() != wpWarning && backward.size() < 10) {
      z.backClick();
      backward.push_back(z.PageIndex());
      ExpectButtons(z);
    }
    EXPECT_EQ(Join(backward), c.backward);
  }
}

TEST_F(WizardTest, CreationAndThePageSetter) {
  // Make rather than Shown, since FormShow would replace the built-in licence checked below.
  TZUT& z = Make();
  EXPECT_EQ(z.Caption, "ZUT32 - Setup");
  EXPECT_EQ(z.PageIndex(), wpWarning);
  EXPECT_FALSE(z.back.Enabled);
  EXPECT_TRUE(z.next.Enabled);
  EXPECT_FALSE(z.install.Visible);
  EXPECT_TRUE(z.full);
  EXPECT_TRUE(z.Choices.reboot.Checked);
  EXPECT_GE(z.Memo3.size(), 20u);  // the built-in licence

  S.DesktopList = {"Editor~ed.exe~X~X"};
  z.SetPageIndex(wpFolders);
  ASSERT_EQ(z.DK.Items.size(), 1u);
  // The unticked item is a marker: entering the page again would rebuild the list with the item
  // ticked, so it shows whether the page-change handler ran.
  z.DK.Items[0].Checked = false;
  // The same page, or one that does not exist: nothing happens, no page-change handler.
  for (int index : {int{wpFolders}, -1, kWizardPageCount, 100}) {
    z.SetPageIndex(index);
    EXPECT_EQ(z.PageIndex(), wpFolders);
    EXPECT_FALSE(z.DK.Items[0].Checked);
  }
}

TEST_F(WizardTest, ShortcutPageRebuiltWithEveryItemCheckedOnEachEntry) {
  S.ProgramFolder = "Tarrow";
  // Fields are split at "~": name, target, desktop flag, Start Menu flag, with further text
  // ignored. Only a capital X counts, so Viewer goes to the desktop list, Help to the Start Menu
  // list, and Lower and Single to neither.
  S.DesktopList = {"Editor~<INSTALLDIR>\\ed.exe~X~X~rest",
                   "Viewer~v.exe~X~",
                   "Help~h.exe~~X",
                   "Lower~l.exe~x~x",
                   "Single",
                   "X"};
  TZUT& z = Shown();
  z.SetPageIndex(wpDestination);
  z.nextClick();
  ASSERT_EQ(z.PageIndex(), wpFolders);
  // Puts name, order and tick into one comparable list: "Editor+" is ticked, "Editor-" is not.
  auto texts = [](const TCheckListState& list) {
    std::vector<std::string> r;
    for (const auto& item : list.Items) r.push_back(item.Text + (item.Checked ? "+" : "-"));
    return r;
  };
  // "X" alone is its own name and both its flags.
  EXPECT_EQ(texts(z.DK), (std::vector<std::string>{"Editor+", "Viewer+", "X+"}));
  EXPECT_EQ(texts(z.SM), (std::vector<std::string>{"Editor+", "Help+", "X+"}));
  z.DK.Items[1].Checked = false;
  z.SM.Items[0].Checked = false;
  EXPECT_EQ(z.DK.CheckedItems(), (std::vector<std::string>{"Editor", "X"}));
  z.nextClick();
  ASSERT_EQ(z.PageIndex(), wpReady);
  // Coming back is a new entry to the page, so the two ticks removed above are lost.
  z.backClick();
  ASSERT_EQ(z.PageIndex(), wpFolders);
  EXPECT_EQ(texts(z.DK), (std::vector<std::string>{"Editor+", "Viewer+", "X+"}));
  EXPECT_EQ(texts(z.SM), (std::vector<std::string>{"Editor+", "Help+", "X+"}));

  // Passing straight through the page (no program folder) rebuilds the lists too.
  S.ProgramFolder.clear();
  // With the prompt on, Next from page 2 passes page 3 and stops on page 4. The changed list shows
  // the rebuild: Other has only the desktop flag, which leaves the Start Menu list empty.
  S.WorkStationPrompt = true;
  S.DesktopList = {"Other~o.exe~X~"};
  z.SetPageIndex(wpDestination);
  z.nextClick();
  EXPECT_EQ(z.PageIndex(), wpInstallType);
  EXPECT_EQ(texts(z.DK), (std::vector<std::string>{"Other+"}));
  EXPECT_TRUE(z.SM.Items.empty());
}

TEST_F(WizardTest, SummaryHoldsExactlyFiveLines) {
  S.ProgramFolder = "Tarrow Tools";
  S.AddToProgramFiles = true;
  TZUT& z = Shown();
  z.SetPageIndex(wpInstallType);
  // Has to follow Shown, because FormShow sets CreateFolder from ProgramFolder. The summary then
  // shows this text and not "Tarrow Tools".
  z.CreateFolder = "My Folder";
  z.nextClick();
  ASSERT_EQ(z.PageIndex(), wpReady);
  EXPECT_EQ(z.Memo4, (std::vector<std::string>{"Install to:", "  C:\\Program Files\\Tarrow", "",
                                               "Folders:My Folder", "  "}));
  // Filled anew on each arrival.
  z.backClick();
  z.CreateFolder.clear();
  // The setter goes to the given page whatever the skip rules say, so the next click arrives at
  // the summary again.
  z.SetPageIndex(wpInstallType);
  z.nextClick();
  EXPECT_EQ(z.Memo4, (std::vector<std::string>{"Install to:", "  C:\\Program Files\\Tarrow", "",
                                               "Folders:", "  "}));
}

TEST_F(WizardTest, AcceptDeclineCancelAndTheRestartChoice) {
  View.Lines = 5;
  {
    TZUT& z = Shown();
    z.nextClick();
    ASSERT_EQ(z.PageIndex(), wpLicence);
    // Accept applies no skip rule.
    z.acceptClick();
    EXPECT_EQ(z.PageIndex(), wpDestination);
    EXPECT_TRUE(z.back.Enabled);
    EXPECT_TRUE(z.next.Enabled);
  }
  // Only Cancel clears the restart choice; declining the licence or using the close box leaves it
  // as it was, though all of them end with mrCancel.
  struct Case {
    void (TZUT::*action)();
    bool restartBefore, restartAfter;
  } cases[] = {
      {&TZUT::declineClick, true, true},
      {&TZUT::declineClick, false, false},
      {&TZUT::cancelClick, true, false},
      {&TZUT::CloseWizard, true, true},  // the close box
  };
  for (const Case& c : cases) {
    TZUT& z = Make();
    // The choices act as a radio group: checking this one unchecks reboot, which FormCreate had
    // checked.
    if (!c.restartBefore) z.Choices.Check(z.Choices.RadioButton2);
    z.OnShow = [&] { (z.*c.action)(); };
    EXPECT_EQ(z.ShowModal(), mrCancel);
    EXPECT_EQ(z.Choices.reboot.Checked, c.restartAfter);
    EXPECT_TRUE(z.IsReleased());
  }
}

TEST_F(WizardTest, BrowseAsksBeforeTakingAnotherFolder) {
  Os.AddDir("C:\\Program Files");
  Os.AddDir("C:\\Tarrow");
  TZUT& z = Shown();
  ASSERT_EQ(z.Label1, "C:\\Tarrow");
  // The dialog handler below captures both variables by reference, so each step sets them before
  // browseClick to say what is typed and which button ends the dialog.
  std::string typed;
  int result = mrOk;
  Form3.OnShow = [&] {
    EXPECT_EQ(Form3.Edit1, z.Label1);  // the old folder
    Form3.Edit1 = typed;
    if (result == mrOk)
      Form3.BitBtn1Click();
    else
      Form3.BitBtn2Click();
  };
  // The same folder: no question.
  typed = "C:\\Tarrow";
  z.browseClick();
  EXPECT_EQ(z.Label1, "C:\\Tarrow");
  // Cancelled: no question.
  typed = "D:\\Else";
  result = mrCancel;
  z.browseClick();
  EXPECT_EQ(z.Label1, "C:\\Tarrow");
  // No keeps the old folder.
  result = mrOk;
  typed = "C:\\Program Files";
  // The question comes although this folder exists on the test disk: what triggers it is a text
  // different from the current destination, not a missing folder.
  Os.ExpectMessage("Create New Directory for Installation [C:\\Program Files] ?", "Confirm",
                   mbYesNo | mbIconQuestion, idNo);
  z.browseClick();
  EXPECT_EQ(z.Label1, "C:\\Tarrow");
  // Yes takes a folder that does not exist, without making it.
  typed = "C:\\Apps\\New Place";
  Os.ExpectMessage("Create New Directory for Installation [C:\\Apps\\New Place] ?", idYes);
  z.browseClick();
  EXPECT_EQ(z.Label1, "C:\\Apps\\New Place");
  EXPECT_FALSE(Os.DirectoryExists("C:\\Apps"));
  // Letter case counts as a change.
  typed = "C:\\apps\\new place";
  Os.ExpectMessage("Create New Directory for Installation [C:\\apps\\new place] ?", idNo);
  z.browseClick();
  // No pending question means each expected one was asked; no unexpected one means the unchanged
  // and the cancelled folder raised none.
  EXPECT_EQ(Os.PendingQuestions(), 0u);
  EXPECT_TRUE(Os.Unexpected.empty());
}

TEST_F(WizardTest, ShowLoadsLicenceFoldersAndDestination) {
  struct Case {
    const char* licence;  // nullptr: no file
    std::vector<std::string> lines;
  } licences[] = {
      {nullptr, {}},
      {"", {}},
      {"one line", {"one line"}},
      {"a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
      {"a\r\n\r\n", {"a", ""}},
  };
  for (const Case& c : licences) {
    // A platform for each case keeps one case's licence file out of the next. The inner scope ends
    // with the loop body, and the fixture's platform is in use again below.
    TMemoryPlatform os;
    TPlatformScope scope(os);
    os.AddDir(S.WorkingFolder);
    if (c.licence) os.AddFile(S.WorkingFolder + "\\license.txt", std::string(c.licence));
    TZUT z;
    z.Settings = &S;
    z.FormCreate();
    z.FormShow();
    EXPECT_EQ(z.Memo3, c.lines) << (c.licence ? c.licence : "no file");
  }

  Os.AddDir("C:\\WINDOWS\\Start Menu\\Programs\\Games");
  Os.AddDir("C:\\WINDOWS\\Start Menu\\Programs\\Tools");
  S.ProgramFolder = "Tarrow";
  S.LaunchProgram = "<INSTALLDIR>\\tarrow.exe";
  // Label2 shows the launch program, its placeholder not expanded, only while RadioButton1 is
  // enabled. The work station prompt selects min in place of full.
  struct Show {
    bool addToProgramFiles, workStation, launchEnabled;
    const char *destination, *label2;
  } shows[] = {
      {false, false, true, "C:\\Tarrow", "<INSTALLDIR>\\tarrow.exe"},
      {true, true, false, "C:\\Program Files\\Tarrow", ""},
  };
  // A full path stays as it is, with or without the Program Files choice.
  for (const char* full : {"D:\\Apps\\Tarrow", "\\\\server\\apps\\Tarrow"}) {
    S.InstallDir = full;
    S.AddToProgramFiles = true;
    EXPECT_EQ(Shown().Label1, full);
  }
  S.InstallDir = "Tarrow";
  for (const Show& c : shows) {
    S.AddToProgramFiles = c.addToProgramFiles;
    S.WorkStationPrompt = c.workStation;
    TZUT& z = Make();
    z.Choices.RadioButton1.Enabled = c.launchEnabled;
    z.CreateFolder = "typed before";
    const int repaints = View.Repaints;
    z.FormShow();
    EXPECT_EQ(z.Label1, c.destination);
    EXPECT_EQ(z.Label2, c.label2);
    EXPECT_EQ(z.min, c.workStation);
    EXPECT_EQ(z.full, !c.workStation);
    EXPECT_EQ(z.CreateFolder, "Tarrow");
    EXPECT_EQ(z.Folders.Items, (std::vector<std::string>{"Games", "Tools"}));
    EXPECT_GT(View.Repaints, repaints);
  }
}

TEST_F(WizardTest, FolderDoubleClickTakesTheSelectedItem) {
  Os.AddDir("C:\\WINDOWS\\Start Menu\\Programs\\Games");
  Os.AddDir("C:\\WINDOWS\\Start Menu\\Programs\\Tools");
  S.ProgramFolder = "Tarrow";
  TZUT& z = Shown();
  // Nothing is selected yet, so the folder name stays; index 1 then picks the second entry, Tools.
  z.FoldersDblClick();
  EXPECT_EQ(z.CreateFolder, "Tarrow");
  z.Folders.ItemIndex = 1;
  z.FoldersDblClick();
  EXPECT_EQ(z.CreateFolder, "Tools");
}

TEST_F(WizardTest, InstallHandsTheChoicesToTheRun) {
  TZUT& z = Make();
  int runs = 0;
  // Runs inside installClick, after the page has changed and the choices have been copied to
  // Shortcuts1. CheckBox1 arrives there as FolderStartMenu. Closing the wizard here is what lets
  // ShowModal return.
  z.OnInstall = [&] {
    ++runs;
    EXPECT_EQ(z.PageIndex(), wpInstall);
    EXPECT_EQ(z.Shortcuts1.Folder, "Tarrow\\Tools");
    EXPECT_TRUE(z.Shortcuts1.FolderStartMenu);
    EXPECT_FALSE(z.Shortcuts1.FolderDesktop);
    z.CloseWizard();
  };
  z.OnShow = [&] {
    z.SetPageIndex(wpReady);
    z.CreateFolder = "Tarrow\\Tools";
    z.CheckBox1 = true;
    z.installClick();
  };
  z.ShowModal();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(z.IsReleased());
  // Without a run, Install closes the wizard.
  TZUT& plain = Make();
  plain.OnShow = [&] {
    plain.SetPageIndex(wpReady);
    plain.installClick();
    EXPECT_FALSE(plain.Modal());
  };
  plain.ShowModal();
  EXPECT_EQ(plain.PageIndex(), wpInstall);
}

// With the warning switched off, the main screen advances the wizard while the built-in licence
// is in the memo: it opens on the licence page even without a licence file, and Accept leads on.
TEST(WizardStartTest, NoWarningScreenOpensOnTheLicencePage) {
  TMemoryPlatform os;
  TPlatformScope scope(os);
  os.AddFile("C:\\Setup\\install.cfg", std::string("[Setup - Main]\r\nShow Warning Screen=0\r\n"));
  os.SetCurrentDir("C:\\Setup");
  TSetupApplication app;
  app.Initialize();
  app.CreateForms();
  TZUT& z = *app.ZUT;
  // Neither starting value matches what is expected at the end, so the test also fails if the
  // wizard is never shown.
  int page = -1;
  bool nextEnabled = true;
  z.OnShow = [&] {
    page = z.PageIndex();
    nextEnabled = z.next.Enabled;
    // FormShow has already emptied the memo, as there is no licence file, yet the page chosen
    // earlier stays.
    EXPECT_TRUE(z.Memo3.empty());
    z.acceptClick();
    EXPECT_EQ(z.PageIndex(), wpDestination);
    // Ends the modal loop and clears the restart choice, in line with the final check that Windows
    // was not asked to exit.
    z.cancelClick();
  };
  app.MainForm().FormShow();
  app.MainForm().Timer1Timer();
  EXPECT_EQ(page, wpLicence);
  EXPECT_FALSE(nextEnabled);
  EXPECT_EQ(z.ShowCount(), 1);
  EXPECT_TRUE(os.ExitWindowsCalls.empty());
}

}  // namespace
}  // namespace zut
