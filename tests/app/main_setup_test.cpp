/*
 * Drives the main form through its life on an in-memory machine: creation, the wait for the timer,
 * the preparation, the wizard and the close. The tests call Initialize, CreateForms, FormShow and
 * Timer1Timer themselves, in that order, since no message loop runs; OnShow hooks do what the
 * preparation or the user would do while a form is open. TPlatformScope puts a TMemoryPlatform
 * behind Platform(), and a scope inside a test takes over from the fixture's. Results are read
 * from the view's log, the form's state and the machine's files, messages and restart calls.
 */
#include "app/main_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/setup_application.h"
#include "common/sha256.h"
#include "common/text.h"
#include "platform/memory/memory_platform.h"
#include "wizard/install_journal.h"
#include "wizard/journal_store.h"

namespace zut {
namespace {

// Records what the logic asks of the main screen's window.
class TRecordingView : public TMainSetupView {
 public:
  // The interval is logged only when the timer goes on, so one entry such as "timer on 1000"
  // checks both values.
  void Timer1Changed(bool enabled, uint32_t interval) override {
    Log.push_back(enabled ? "timer on " + std::to_string(interval) : "timer off");
  }
  void LookChanged() override { Log.push_back("look"); }
  void MainFormClosed() override { Log.push_back("closed"); }
  void ShowBackgroundBitmap(const std::string& path) override { Log.push_back("bitmap " + path); }
  std::vector<std::string> Log;
};

// Starts with C:\Setup as the current folder, which becomes the source folder and so the place
// where install.cfg is looked for. The forms do not exist until a test calls CreateForms.
class MainSetupTest : public ::testing::Test {
 protected:
  MainSetupTest() : Scope(Os) {
    Os.AddDir("C:\\Setup");
    Os.SetCurrentDir("C:\\Setup");
  }

  // Program start up to the wait for the timer.
  void StartAndShow() {
    App.Initialize();
    App.CreateForms();
    // Attached after the form exists and before FormShow, so the log starts with the first thing
    // FormShow asks of the window.
    Main().View = &View;
    Main().FormShow();
  }
  TMainSetup& Main() { return App.MainForm(); }
  std::string WorkingFolder() { return Main().SetupSettings.WorkingFolder; }

  // The order of these members matters: Scope refers to Os, and App must be both built and
  // destroyed while the memory platform is in place.
  TMemoryPlatform Os;
  TPlatformScope Scope;
  TSetupApplication App;
  TRecordingView View;
  std::vector<std::string> Events;
};

TEST_F(MainSetupTest, StartCreatesTheFormsInOrder) {
  App.Initialize();
  App.CreateForms();
  EXPECT_EQ(App.Title, "ZUT - Setup");
  std::vector<std::string> names;
  for (TForm* f : App.Forms()) names.push_back(f->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"MainSetup", "Form3", "ZUT", "Unzip"}));
  EXPECT_EQ(App.Forms().front(), &App.MainForm());
  EXPECT_EQ(Main().Caption, "ZUT 32Bit Installer");
  EXPECT_EQ(Main().State(), TMainSetupState::msCreated);
  EXPECT_FALSE(Main().Timer1.Enabled);
  EXPECT_EQ(Main().Timer1.Interval, 1000u);
}

TEST_F(MainSetupTest, FoldersFixedAtCreation) {
  // The source folder is the current folder with exactly one closing backslash: "A:\" keeps its
  // own, "C:\Setup" gains one. The system drive is taken from the Windows folder, so D:\WIN98
  // gives "D:\".
  struct Case {
    char drive;  // besides C:
    std::string current, windows;
    std::string source, system;
  } cases[] = {
      {'A', "A:\\", "C:\\WINDOWS", "A:\\", "C:\\"},
      {0, "C:\\Setup", "C:\\WINDOWS", "C:\\Setup\\", "C:\\"},
      {'D', "D:\\Disk1\\Sub", "D:\\WIN98", "D:\\Disk1\\Sub\\", "D:\\"},
  };
  for (const Case& c : cases) {
    TMemoryPlatform os;
    TPlatformScope scope(os);
    if (c.drive) os.AddDrive(c.drive, 1 << 20);
    os.AddDir(c.current);
    ASSERT_TRUE(os.SetCurrentDir(c.current));
    os.SetWindowsDir(c.windows);
    TSetupApplication app;
    app.Initialize();
    app.CreateForms();
    const TSetupSettings& s = app.MainForm().SetupSettings;
    EXPECT_EQ(s.SourceFolder, c.source);
    EXPECT_EQ(s.SystemDrive, c.system);
    // The working folder: a fresh one in the account's own temporary folder, whatever the
    // Windows folder.
    EXPECT_EQ(ExtractFilePath(s.WorkingFolder), os.TempDir + "\\");
    EXPECT_TRUE(os.DirectoryExists(s.WorkingFolder)) << s.WorkingFolder;
  }
}

// Each start makes a folder of its own, private from the first moment, with an unpredictable
// name: what stands in the old fixed place, or under the name drawn, is never used.
TEST_F(MainSetupTest, TheWorkingFolderIsFreshAndPrivate) {
  // Returns the folder's path after the application is gone. Nothing closes the main form here, so
  // the folder stays on the machine and can be examined.
  const auto start = [](TMemoryPlatform& os) {
    TPlatformScope scope(os);
    TSetupApplication app;
    app.Initialize();
    app.CreateForms();
    return app.MainForm().SetupSettings.WorkingFolder;
  };
  TMemoryPlatform os;
  os.AddFile("C:\\WINDOWS\\Temp\\q\\planted.dll", "someone else's");
  const std::string first = start(os), second = start(os);
  EXPECT_NE(first, second);
  for (const std::string& folder : {first, second}) {
    EXPECT_EQ(ExtractFileName(folder).substr(0, 9), kWorkingFolderPrefix);
    // The nine characters of the prefix are followed by sixteen drawn ones, 25 in all.
    EXPECT_EQ(ExtractFileName(folder).size(), 9u + 16u) << folder;
    const TMemoryPlatform::TAccess access = os.AccessOf(folder);
    EXPECT_EQ(access.Protection, TProtection::prPrivate);
    EXPECT_TRUE(access.OwnEntries);
    EXPECT_EQ(access.Owner, "Admin");
    EXPECT_TRUE(os.ListFolder(folder).empty());
  }
  EXPECT_EQ(os.ProtectionRequests, (std::vector<std::string>{"create " + first + " private",
                                                             "create " + second + " private"}));
  EXPECT_EQ(os.ListFolder("C:\\WINDOWS\\Temp\\q"), std::vector<std::string>{"planted.dll"});

  // The same draw on a machine where those names are taken, by a folder and by a file: neither
  // is used nor changed.
  TMemoryPlatform taken;
  taken.AddFile(first + "\\planted.dll", "someone else's");
  taken.AddFile(second, "a file");
  // A new memory machine repeats the same draws, so this start meets the folder first, then the
  // file, and only its third name is free.
  const std::string third = start(taken);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(taken.AccessOf(third).Protection, TProtection::prPrivate);
  EXPECT_EQ(taken.ListFolder(first), std::vector<std::string>{"planted.dll"});
  EXPECT_EQ(taken.FileText(second), "a file");
  // One request for each name that was taken and one that succeeded. Creating the folder is itself
  // the test whether a name is free; looking first and creating afterwards would leave a gap
  // between the two.
  EXPECT_EQ(taken.ProtectionRequests.size(), 3u);

  // The system account works in the Windows folder's SystemTemp where there is one.
  TMemoryPlatform system;
  system.SetAccount("SYSTEM");
  // Without a SystemTemp folder the system account falls back to the temporary folder, like any
  // other account.
  EXPECT_EQ(ExtractFilePath(start(system)), system.TempDir + "\\");
  system.AddDir("C:\\WINDOWS\\SystemTemp");
  const std::string systemFolder = start(system);
  EXPECT_EQ(ExtractFilePath(systemFolder), "C:\\WINDOWS\\SystemTemp\\");
  EXPECT_EQ(system.AccessOf(systemFolder).Owner, "SYSTEM");
}

// Without a folder of its own the run expands nothing anywhere: it says so and ends as a set
// that cannot be expanded.
TEST_F(MainSetupTest, NoPrivateFolderNoExpansion) {
  // The two ways to end up without a folder: no random name can be drawn, or the temporary folder
  // that should hold it does not exist.
  for (const bool noGenerator : {true, false}) {
    TMemoryPlatform os;
    TPlatformScope scope(os);
    os.AddDir("C:\\Setup");
    os.SetCurrentDir("C:\\Setup");
    os.AddFile("C:\\Setup\\install.cfg", "[Setup - Main]\r\nShow Re-Boot=0\r\n");
    if (noGenerator)
      os.RandomFails = true;
    else
      os.TempDir = "C:\\Missing";
    TSetupApplication app;
    app.Initialize();
    app.CreateForms();
    EXPECT_EQ(app.MainForm().SetupSettings.WorkingFolder, "");
    app.MainForm().FormShow();
    // Queued only after FormShow, so a message from FormShow itself would land in Unexpected. The
    // failure is reported when the preparation starts, not before.
    os.ExpectMessage(kNoWorkingFolder, kApplicationTitle, mbOK | mbIconError, idOK);
    // The preparation form does its work from a timer of its own, which has to be fired by hand
    // here.
    app.Unzip->OnShow = [&] { app.Unzip->Timer1Timer(); };
    app.MainForm().Timer1Timer();
    EXPECT_EQ(os.PendingQuestions(), 0u);
    EXPECT_TRUE(os.Unexpected.empty());
    EXPECT_EQ(app.ExitCode, ecSetUnreadable);
    EXPECT_EQ(app.ZUT->ShowCount(), 0);
    for (const char* folder : {"C:\\Users", "C:\\WINDOWS"})
      EXPECT_TRUE(os.ListTree(folder).empty()) << folder;
  }
}

TEST_F(MainSetupTest, ShowReadsTheConfigurationFromTheSourceFolder) {
  Os.AddFile("C:\\Setup\\install.cfg",
             "[Setup - Main]\r\nHeader=Acme Tools\r\nDither From=255\r\nBitmap File=a.bmp\r\n"
             "[Files]\r\nx=readme.txt~<INSTALLDIR>\r\n");
  // The -1 means that messages were never processed. A 0 afterwards therefore proves two things:
  // they were processed, and the view had been told nothing by then.
  int messagesBeforeRead = -1;
  Os.OnProcessMessages = [&] { messagesBeforeRead = static_cast<int>(View.Log.size()); };
  StartAndShow();
  EXPECT_EQ(messagesBeforeRead, 0);  // pending messages first, then the configuration
  EXPECT_EQ(Main().Look.Setup_Header.Caption, "Acme Tools");
  // Colours keep red in the low byte, so the decimal 255 in the file is pure red.
  EXPECT_EQ(Main().Look.GradientStart, clRed);
  EXPECT_EQ(Main().Look.FormColor, clRed);
  EXPECT_EQ(Main().SetupSettings.BitmapFile, "a.bmp");
  // The key before "=" is dropped and the entry gets a closing "~" that the file does not have, so
  // its last field ends like the others.
  EXPECT_EQ(Main().SetupSettings.FileList, (std::vector<std::string>{"readme.txt~<INSTALLDIR>~"}));
  EXPECT_EQ(View.Log, (std::vector<std::string>{"look", "timer on 1000"}));
  EXPECT_TRUE(Main().Timer1.Enabled);
  EXPECT_EQ(Main().State(), TMainSetupState::msWaiting);
  // Fresh, so nothing to clear: it waits for the preparation.
  EXPECT_TRUE(Os.ListFolder(WorkingFolder()).empty());
}

// The program carries install.cfg's digest: the configuration it was built with is used, any
// other (one byte changed after the build) is refused before it is read.
TEST_F(MainSetupTest, AConfigurationChangedAfterTheBuildIsRefused) {
  const std::string cfg = "[Setup - Main]\r\nHeader=Acme Tools\r\nLaunch=<INSTALLDIR>app.exe\r\n";
  const TSha256Digest digest = Sha256(reinterpret_cast<const uint8_t*>(cfg.data()), cfg.size());
  for (const bool changed : {false, true}) {
    TMemoryPlatform os;
    TPlatformScope scope(os);
    os.AddDir("C:\\Setup");
    os.SetCurrentDir("C:\\Setup");
    std::string text = cfg;
    // Both names have seven characters, so the file keeps its length and only the digest can tell
    // the difference.
    if (changed) text.replace(text.find("app.exe"), 7, "cmd.exe");
    os.AddFile("C:\\Setup\\install.cfg", text);
    TSetupApplication app;
    TExitCode code = ecSuccess;
    app.Initialize();
    app.CreateForms();
    app.MainForm().ExitCode = &code;
    // Must be set before FormShow, which makes the comparison when it loads install.cfg.
    app.MainForm().ConfigDigest.assign(digest.begin(), digest.end());
    if (changed)
      os.ExpectMessage(
          "This installation set was changed after it was built: its install.cfg is not the one "
          "this install.exe was made with. Get the set again from its publisher.",
          "ZUT - Setup", mbOK | mbIconError, idOK);
    app.MainForm().FormShow();
    EXPECT_EQ(app.MainForm().State(),
              changed ? TMainSetupState::msClosed : TMainSetupState::msWaiting);
    EXPECT_EQ(code, changed ? ecSetUnreadable : ecSuccess);
    // The refused configuration leaves the design caption in place, which shows that none of its
    // text was taken over.
    EXPECT_EQ(app.MainForm().Look.Setup_Header.Caption, changed ? "ZUT - Tarrow 32Bit" : "Acme Tools");
  }
}

TEST_F(MainSetupTest, MissingConfigurationTakesTheDesignLook) {
  StartAndShow();
  EXPECT_EQ(Main().Look.Setup_Header.Caption, "ZUT - Tarrow 32Bit");
  EXPECT_EQ(Main().Look.GradientStart, clBlue);
  EXPECT_EQ(Main().Look.GradientEnd, clBlack);
  // The restart choice starts out checked, so a test that wants to end without a restart has to
  // switch it off, for example with Show Re-Boot=0.
  EXPECT_TRUE(App.ZUT->Choices.reboot.Checked);
  EXPECT_TRUE(Main().SetupSettings.FileList.empty());
}

// The close removes the working folder with all the preparation put there, and nothing else:
// not the folders beside it, not what stands in the old fixed place.
TEST_F(MainSetupTest, TheCloseRemovesExactlyTheWorkingFolder) {
  // Each case holds something that could hinder the removal: nested folders, or a read-only,
  // hidden or system file, which a plain search or delete may pass over.
  struct Case {
    std::vector<std::string> files;  // relative to the working folder
    uint32_t firstAttributes;
  } cases[] = {
      {{"a.txt", "zutsetup.$A$"}, faArchive},
      {{"sub\\deeper\\inner.txt", "a.txt"}, faArchive},
      {{"ro.txt", "a.txt"}, faReadOnly},
      {{"hidden.sys", "a.txt"}, faHidden | faSysFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files[0]);
    TMemoryPlatform os;
    TPlatformScope scope(os);
    os.AddFile("C:\\WINDOWS\\Temp\\q\\a.txt", "someone else's");
    // This neighbour has a name of the same form, so a removal that went by the prefix instead of
    // the exact path would take it too.
    os.AddFile(os.TempDir + "\\zutsetup-0123456789ABCDEF\\a.txt", "another run's");
    TSetupApplication app;
    app.Initialize();
    app.CreateForms();
    TMainSetup& main = app.MainForm();
    main.FormShow();
    const std::string folder = main.SetupSettings.WorkingFolder;
    // Only the first file gets the special attributes; the others are ordinary, to show that one
    // awkward entry does not stop the rest from going.
    for (size_t i = 0; i < c.files.size(); ++i)
      os.AddFile(folder + "\\" + c.files[i], "x", i == 0 ? c.firstAttributes : faArchive);
    main.CloseMain();
    EXPECT_FALSE(os.DirectoryExists(folder));
    EXPECT_EQ(os.ListTree("C:\\Users"),
              std::vector<std::string>{os.TempDir + "\\zutsetup-0123456789ABCDEF\\a.txt"});
    EXPECT_EQ(os.ListTree("C:\\WINDOWS"),
              (std::vector<std::string>{"C:\\WINDOWS\\Temp\\q\\a.txt"}));
  }
}

// A run killed half way left its journal; the next start puts the machine back first. The
// journal of a run whose installer still holds its lock belongs to a run going on, and stays as
// it is.
TEST_F(MainSetupTest, ShowFinishesWhatAnInterruptedRunLeft) {
  const std::string lockFile = "C:\\WINDOWS\\Temp\\q\\zutsetup.lck";
  for (const bool stillRunning : {false, true}) {
    SCOPED_TRACE(stillRunning ? "still running" : "killed");
    TMemoryPlatform os;
    TPlatformScope scope(os);
    os.AddDir("C:\\WINDOWS\\Temp\\q");
    os.AddFile("C:\\Apps\\app.exe", "old app");
    {
      // The journal wraps the machine and, through the inner scope, becomes the platform in use,
      // so the new folder and the overwritten file below are both recorded. Changes made directly
      // on os would leave nothing to undo.
      TInstallJournal journal(os, lockFile);
      TPlatformScope journalled(journal);
      ASSERT_TRUE(Platform().CreateDir("C:\\Apps\\New"));
      auto f = Platform().OpenFile("C:\\Apps\\app.exe", TFileAccess::faWrite,
                                   TFileShare::fsExclusive, TFileDisposition::fdCreateAlways);
      ASSERT_TRUE(f);
      f->Write("new app", 7);
    }  // killed: neither undone nor committed
    // The lock is the only difference between the two rounds; journal, folder and file are the
    // same in both.
    os.SetLocked(lockFile, stillRunning);
    TSetupApplication app;
    app.Initialize();
    app.CreateForms();
    app.MainForm().FormShow();
    // The journal key, the new folder and the file's text must agree: either all is put back and
    // the key is gone, or nothing is touched. A key removed while the run goes on would leave that
    // run with no way back.
    EXPECT_EQ(os.RegKeyExists(TRegRoot::rrLocalMachine, kJournalKey), stillRunning);
    EXPECT_EQ(os.DirectoryExists("C:\\Apps\\New"), stillRunning);
    EXPECT_EQ(os.FileText("C:\\Apps\\app.exe"), stillRunning ? "new app" : "old app");
  }
}

TEST_F(MainSetupTest, TimerRunsPreparationThenWizardThenCloses) {
  Os.AddFile("C:\\Setup\\install.cfg", "[Setup - Main]\r\nShow Re-Boot=0\r\n");
  StartAndShow();
  // The hook runs while the form counts as shown, so the state and the timer are checked in the
  // middle of the step. The timer has to be off by then, or a second event could start the
  // preparation again.
  App.Unzip->OnShow = [&] {
    Events.push_back("unzip");
    EXPECT_EQ(Main().State(), TMainSetupState::msPreparing);
    EXPECT_FALSE(Main().Timer1.Enabled);
    // The preparation fills the working folder again.
    Os.AddFile(WorkingFolder() + "\\license.txt", "text");
  };
  App.ZUT->OnShow = [&] {
    Events.push_back("wizard");
    EXPECT_TRUE(App.Unzip->IsReleased());
    EXPECT_EQ(Main().State(), TMainSetupState::msWizard);
  };
  // This one call covers the rest of the run: each form returns as soon as its hook does, so the
  // main form is already closed when it comes back.
  Main().Timer1Timer();
  EXPECT_EQ(Events, (std::vector<std::string>{"unzip", "wizard"}));
  EXPECT_EQ(View.Log, (std::vector<std::string>{"look", "timer on 1000", "timer off", "closed"}));
  EXPECT_EQ(Main().State(), TMainSetupState::msClosed);
  EXPECT_FALSE(Os.DirectoryExists(WorkingFolder()));
  // The lists are counted as they are freed because a close can be asked for more than once; the
  // calls further down must leave this at 1.
  EXPECT_EQ(Main().ListsFreedCount(), 1);
  EXPECT_FALSE(Main().ListsAlive());
  EXPECT_TRUE(Os.ExitWindowsCalls.empty());

  // A late timer event or a second close changes nothing.
  Main().Timer1Timer();
  Main().CloseMain();
  EXPECT_EQ(Events.size(), 2u);
  EXPECT_EQ(Main().ListsFreedCount(), 1);
  EXPECT_EQ(View.Log.back(), "closed");
  EXPECT_EQ(std::count(View.Log.begin(), View.Log.end(), "closed"), 1);
}

TEST_F(MainSetupTest, PreparationResultAndRestartChoice) {
  // A restart follows when the choice is still offered and checked at the close, even after a
  // failed preparation. Show Re-Boot=0 or a Launch entry takes it away, and so does clearing the
  // box while the preparation is shown. The wizard appears only after a preparation that
  // succeeded.
  struct Case {
    const char* cfg;
    bool prepareFails;
    bool dialogClearsRestart;  // as a failing preparation does
    bool wizardShown;
    bool restart;
  } cases[] = {
      {"", false, false, true, true},  // defaults: restart visible and checked
      {"[Setup - Main]\r\nShow Re-Boot=0\r\n", false, false, true, false},
      {"[Setup - Main]\r\nLaunch=app.exe\r\n", false, false, true, false},
      {"", true, false, false, true},  // still checked at close: restart
      {"", true, true, false, false},
      {"[Setup - Main]\r\nShow Re-Boot=0\r\n", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cfg) + (c.prepareFails ? " fails" : " ok"));
    TMemoryPlatform os;
    TPlatformScope scope(os);
    os.AddFile("C:\\install.cfg", c.cfg);
    TSetupApplication app;
    app.Initialize();
    app.CreateForms();
    TRecordingView view;
    app.MainForm().View = &view;
    app.MainForm().FormShow();
    app.Unzip->OnShow = [&] {
      os.AddFile(app.MainForm().SetupSettings.WorkingFolder + "\\part.bin", "x");
      app.Unzip->PrepareFailed = c.prepareFails;
      if (c.dialogClearsRestart) app.ZUT->Choices.reboot.Checked = false;
    };
    bool wizardShown = false;
    app.ZUT->OnShow = [&] { wizardShown = true; };
    app.MainForm().Timer1Timer();
    EXPECT_EQ(wizardShown, c.wizardShown);
    EXPECT_EQ(app.Unzip->ShowCount(), 1);
    EXPECT_FALSE(os.DirectoryExists(app.MainForm().SetupSettings.WorkingFolder));
    EXPECT_EQ(view.Log.back(), "closed");
    if (c.restart) {
      EXPECT_EQ(os.ExitWindowsCalls, (std::vector<uint32_t>{ewxReboot}));
      // The shutdown privilege has to be switched on before Windows is asked to restart, hence the
      // first entry of the log.
      EXPECT_EQ(os.RestartLog.front(), "privilege SeShutdownPrivilege on");
    } else {
      EXPECT_TRUE(os.ExitWindowsCalls.empty());
    }
  }
}

TEST_F(MainSetupTest, WizardUncheckingRestartEndsWithoutIt) {
  StartAndShow();
  ASSERT_TRUE(App.ZUT->Choices.reboot.Checked);
  // Checking one button of a radio group clears the others, so choosing RadioButton2 is what
  // unchecks reboot.
  App.ZUT->OnShow = [&] { App.ZUT->Choices.Check(App.ZUT->Choices.RadioButton2); };
  Main().Timer1Timer();
  EXPECT_TRUE(Os.ExitWindowsCalls.empty());
}

// Both the privilege and the restart are refused. The restart is still tried, exactly once,
// although the privilege was not granted, and its failure neither shows a message nor keeps the
// form from closing.
TEST_F(MainSetupTest, RefusedRestartEndsQuietly) {
  Os.ExitWindowsResult = false;
  Os.AdjustPrivilegeResult = false;
  StartAndShow();
  Main().Timer1Timer();
  EXPECT_EQ(Os.ExitWindowsCalls, (std::vector<uint32_t>{ewxReboot}));
  EXPECT_EQ(Main().State(), TMainSetupState::msClosed);
  EXPECT_TRUE(Os.Unexpected.empty());
}

TEST_F(MainSetupTest, AbortedPreparationEmptiesTheFolderFirst) {
  StartAndShow();
  App.Unzip->OnShow = [&] {
    Os.AddFile(WorkingFolder() + "\\install.exe", "MZ");
    App.Unzip->PrepareFailed = true;
    // Called while the preparation form is still open. It removes the folder itself and not only
    // its files, so the close that follows has to cope with a folder that is already gone.
    Main().ClearWorkingFolder();
    Events.push_back(Os.DirectoryExists(WorkingFolder()) ? "kept" : "cleared");
  };
  App.ZUT->OnShow = [&] { Events.push_back("wizard"); };
  Main().Timer1Timer();
  EXPECT_EQ(Events, (std::vector<std::string>{"cleared"}));
  EXPECT_EQ(Main().State(), TMainSetupState::msClosed);
}

// The exit code of each way a run with windows can end.
TEST_F(MainSetupTest, EveryEndHasItsExitCode) {
  enum TEnd { eDamagedSet, eAbortAnswered, eWizardCancelled, eInstalled, eFileNotWritten };
  struct Case {
    TEnd end;
    bool noRestart;
    TExitCode code;
    bool restarted;
  } cases[] = {
      {eDamagedSet, true, ecSetUnreadable, false},  // a failure stays one when a restart is due
      {eAbortAnswered, true, ecCancelled, false},
      {eWizardCancelled, true, ecCancelled, false},
      {eInstalled, false, ecSuccess, true},
      {eInstalled, true, ecRestartNeeded, false},
      {eFileNotWritten, true, ecPartial, false},
  };
  for (const Case& c : cases) {
    // The trace number is the end times ten plus the flag: 31 is eInstalled with NoRestart set.
    SCOPED_TRACE(static_cast<int>(c.end) * 10 + c.noRestart);
    TMemoryPlatform os;
    TPlatformScope scope(os);
    os.AddFile("C:\\install.cfg",
               "[Setup - Main]\r\nInstall Dir=App\r\n[Directories]\r\nDir1=<INSTALLDIR>~\r\n"
               "[Files]\r\nFile1=a.txt~<INSTALLDIR>\r\n");
    TSetupApplication app;
    app.Initialize();
    app.CreateForms();
    TCommandLine line;
    line.NoRestart = c.noRestart;
    // Applied after the forms exist and before FormShow. With NoRestart a successful run that
    // needs a restart reports ecRestartNeeded and leaves Windows running.
    app.ApplyCommandLine(line);
    app.MainForm().FormShow();
    app.Unzip->OnShow = [&] {
      if (c.end == eDamagedSet) app.Unzip->PrepareFailed = true;
      if (c.end == eAbortAnswered) {
        // The answer must be queued before FormClick, which asks the question at once.
        os.ExpectMessage(kAbortQuestion, idAbort);
        app.Unzip->FormClick();
      }
      // Stands in for the expanded set. Leaving out a.txt gives the wizard a listed file with no
      // source, which leads to the error message and to ecPartial.
      for (const char* name : {"install.exe", "install.cfg", "a.txt"})
        if (c.end != eFileNotWritten || std::string(name) != "a.txt")
          os.AddFile(app.MainForm().SetupSettings.WorkingFolder + "\\" + name, "x");
    };
    app.ZUT->OnShow = [&] {
      // Returning without a click on install is how a user's cancel looks from here.
      if (c.end == eWizardCancelled) return;
      // Answering OK lets the installation go on to its end, so the run counts as partly done and
      // not as cancelled.
      if (c.end == eFileNotWritten) os.ExpectMessage("ERROR on a.txt", idOK);
      app.ZUT->installClick();
    };
    app.MainForm().Timer1Timer();
    EXPECT_EQ(app.ExitCode, c.code);
    EXPECT_EQ(!os.ExitWindowsCalls.empty(), c.restarted);
    EXPECT_TRUE(os.Unexpected.empty());
  }
}

TEST_F(MainSetupTest, AnInstallFolderOnTheCommandLineReplacesTheConfiguredOne) {
  Os.AddFile("C:\\Setup\\install.cfg", "[Setup - Main]\r\nInstall Dir=Configured\r\n");
  StartAndShow();
  App.ZUT->FormShow();
  EXPECT_EQ(App.ZUT->Label1, "C:\\Configured");
  // Given relative, it is taken from the current folder.
  for (const auto& [given, shown] : {std::pair{"D:\\Apps\\My App", "D:\\Apps\\My App"},
                                     std::pair{"Mine", "C:\\Setup\\Mine"}}) {
    // The path "D:\Apps\My App" is passed without quotes: /D= takes everything up to the end of
    // the line, spaces included, which is why it stands after /S.
    App.ApplyCommandLine(ParseCommandLine(std::string("/S /D=") + given, kInstallerSwitches));
    // FormShow works out the folder afresh each time, so the second path replaces the first, and
    // both win over the configured one.
    App.ZUT->FormShow();
    EXPECT_EQ(App.ZUT->Label1, shown);
  }
}

TEST_F(MainSetupTest, IconDoubleClickDuringTheWaitCloses) {
  Os.AddFile("C:\\Setup\\install.cfg", "[Setup - Main]\r\nShow Re-Boot=0\r\n");
  StartAndShow();
  // Gives the close something to delete, so that it is not tested on an empty folder alone.
  Os.AddFile(WorkingFolder() + "\\stray.tmp", "x");
  Main().Image1DblClick();
  // The same entries in the same order as after a full run: closing during the wait takes the
  // ordinary way out, with the timer stopped before the window is told.
  EXPECT_EQ(View.Log, (std::vector<std::string>{"look", "timer on 1000", "timer off", "closed"}));
  EXPECT_FALSE(Os.DirectoryExists(WorkingFolder()));
  EXPECT_EQ(Main().ListsFreedCount(), 1);
  // The timer cannot start the preparation any more.
  Main().Timer1Timer();
  EXPECT_EQ(App.Unzip->ShowCount(), 0);
  EXPECT_EQ(App.ZUT->ShowCount(), 0);
  EXPECT_EQ(Main().ListsFreedCount(), 1);
}

}  // namespace
}  // namespace zut
