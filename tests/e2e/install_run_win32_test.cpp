// The installation run on the real Win32 API under Wine: the sample configuration read with the
// profile functions, real files, the profile service, the registry, shell links read back through
// IShellLinkA, and a launched program that leaves a marker. Only the message boxes are answered
// by the test instead of a user.
#include "platform/win32/win32_platform.h"
// (separate block: keep this order)
#include <gtest/gtest.h>
#include <windows.h>
// The platform's methods, not the API's ANSI/Unicode macros.
#undef MessageBox
#undef RegDeleteKey

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "routines/file_routines.h"
#include "common/text.h"
#include "config/setup_config.h"
#include "wizard/install_run.h"
#include "support/null_install_view.h"
#include "support/win32_tree.h"

namespace zut {
namespace {

// The real platform, with the user's answers scripted.
class TAnsweredPlatform : public TWin32Platform {
 public:
  // Answers.front() is the only question that may come next, and its text must match exactly. Any
  // other question goes to Unexpected with its caption and gets the cautious reply, No or OK, so
  // the run goes on without a user and the test fails later on the list.
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
    Asked.push_back(text);
    if (Answers.empty() || Answers.front().first != text) {
      Unexpected.push_back(caption + ": " + text);
      // The low four bits of flags choose the buttons; the icon and default-button bits above them
      // must be masked off before the comparison.
      return (flags & 0xF) == mbYesNo ? idNo : idOK;
    }
    const int answer = Answers.front().second;
    Answers.pop_front();
    return answer;
  }
  // Texts with their replies, in the order the questions must come. An entry is removed only when
  // its question is asked, so a test that finds the queue empty knows that each scripted question
  // came up.
  std::deque<std::pair<std::string, int>> Answers;
  std::vector<std::string> Asked, Unexpected;
};

// A host path as Wine shows it (the root is drive Z:).
std::string WinePath(const std::string& host) {
  std::string p = "Z:" + host;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// Reads in binary mode, so carriage returns and the byte-order mark stay. A file that cannot be
// opened gives an empty text, which lets a caller poll for a file that is not there yet.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    // The carriage return goes before the test for emptiness, so a blank line ending in CR LF is
    // dropped too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Paths below the payload folder and, equally, below the install folder. The working folder is
// flat: docs\manual.txt lies there as manual.txt, so the bare names must differ from each other.
const char* const kSampleFiles[] = {"readme.txt",   "license.txt",      "logo.bmp",
                                    "settings.ini", "docs\\manual.txt", "docs\\changes.txt"};

// Builds a fresh working folder, settings and wizard input for each test. Source, working and
// install folders are real directories; the shortcuts, the INI file and the registry key land
// outside Base.
class InstallRunWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    Base =
        ExcludeTrailingBackslash(temp) + "\\zut-run-e2e-" + std::to_string(GetCurrentProcessId());
    Win = GetWindowsFolder();
    // A used machine has these; the shortcut rules assume them.
    MakeFolderPath(Win + "\\Desktop");
    MakeFolderPath(Win + "\\Start Menu\\Programs");
    // The test's name makes the header, and with it the uninstall key, different for each test.
    Header =
        std::string("ZUT E2E ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    MakeWorkingFolder();
    S.SourceFolder = WinePath(ZUT_SAMPLE_DIR) + "\\";
    TMainScreenLook look = DesignMainScreenLook();
    TEndChoices choices;
    // SourceFolder must be set before this call, which reads the configuration from there. The
    // assignments below come after it so that they add to or replace what was read.
    ReadSetupConfig(S, look, choices, nullptr);
    S.WorkingFolder = Work();
    S.SystemDrive = Win.substr(0, 3);
    // The launch target leaves a marker.
    S.FileList.push_back("marker.exe~<INSTALLDIR>~");
    S.LaunchProgram = "<INSTALLDIR>marker.exe";
    In.HeaderText = Header;
    In.Destination = Dest();
    In.ProgramFolder = S.ProgramFolder;
    // The manual is offered for the Start Menu only, so that a test can check that no desktop link
    // appears for it.
    In.DK = {{"Sample Read Me", true}};
    In.SM = {{"Sample Read Me", true}, {"Sample Manual", true}};
    In.LaunchChosen = true;
  }
  void TearDown() override {
    Os.RegDeleteKey(TRegRoot::rrLocalMachine, UninstallKeyPath(Header));
    // With all three names null this call flushes the cached INI file, so nothing is written back
    // after the deletion below.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "zutsample.ini");
    DeleteFileA((Win + "\\zutsample.ini").c_str());
    testing_support::RemoveTree(Base);
  }

  std::string Work() const { return Base + "\\work"; }
  std::string Dest() const { return Base + "\\Program Files\\ZUT Sample"; }
  // Also called between two runs, because an installation takes the payload files out of the
  // working folder. The copies overwrite whatever is still there.
  void MakeWorkingFolder() {
    MakeFolderPath(Work());
    for (const char* f : kSampleFiles)
      ASSERT_TRUE(CopyFileA((WinePath(ZUT_SAMPLE_DIR) + "\\payload\\" + f).c_str(),
                            (Work() + "\\" + ExtractFileName(f)).c_str(), FALSE))
          << f;
    ASSERT_TRUE(
        CopyFileA(WinePath(ZUT_MARKER_EXE).c_str(), (Work() + "\\marker.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((WinePath(ZUT_SAMPLE_DIR) + "\\install.cfg").c_str(),
                          (Work() + "\\install.cfg").c_str(), FALSE));
    std::ofstream(Work() + "\\install.exe", std::ios::binary) << "MZ the installer";
  }
  // A failed ASSERT returns only from this method, which must therefore be void. Exceptions pass
  // through to the ASSERT_NO_THROW around the call.
  void Install() {
    TShortcuts links;
    links.Folder = In.ProgramFolder;
    const TInstallOutcome outcome = RunInstallation(S, In, View, links);
    ASSERT_FALSE(outcome.RolledBack) << outcome.Failure;
  }
  bool Exists(const std::string& p) { return Os.FileExists(p); }

  TAnsweredPlatform Os;
  // Declared after Os, so it is constructed after the platform it refers to and destroyed before
  // it.
  TPlatformScope Scope{Os};
  std::string Base, Win, Header;
  TSetupSettings S;
  TInstallInput In;
  TNullInstallView View;
};

TEST_F(InstallRunWin32Test, TheSampleInstalledFromEndToEnd) {
  ASSERT_NO_THROW(Install());
  EXPECT_TRUE(View.Closed);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(Os.Unexpected.empty()) << Os.Unexpected.front();
  const std::string sample = WinePath(ZUT_SAMPLE_DIR) + "\\payload\\";
  for (const char* f : kSampleFiles) {
    const std::string installed = Dest() + "\\" + f;
    EXPECT_EQ(ReadAll(installed), ReadAll(sample + f)) << f;
    EXPECT_FALSE(Exists(Work() + "\\" + ExtractFileName(f))) << "working copy of " << f;
  }
  EXPECT_EQ(ReadAll(Dest() + "\\install.exe"), "MZ the installer");
  EXPECT_EQ(ReadAll(Dest() + "\\install.cfg"), ReadAll(WinePath(ZUT_SAMPLE_DIR) + "\\install.cfg"));

  // Shortcuts, read back through IShellLinkA.
  const std::string programs = Win + "\\Start Menu\\Programs\\ZUT Sample\\";
  for (const std::string& lnk :
       {programs + "Sample Read Me.lnk", Win + "\\Desktop\\Sample Read Me.lnk",
        Win + "\\Start Menu\\Sample Read Me.lnk"}) {
    TShellLink link;
    ASSERT_TRUE(Os.ReadShellLink(lnk, link)) << lnk;
    EXPECT_TRUE(SameText(link.Path, Dest() + "\\readme.txt")) << link.Path;
    EXPECT_TRUE(SameText(ExcludeTrailingBackslash(link.WorkingDirectory), Dest()))
        << link.WorkingDirectory;
    EXPECT_TRUE(SameText(link.IconLocation, Dest() + "\\readme.txt")) << link.IconLocation;
  }
  TShellLink manual;
  ASSERT_TRUE(Os.ReadShellLink(programs + "Sample Manual.lnk", manual));
  EXPECT_TRUE(SameText(manual.Path, Dest() + "\\docs\\manual.txt")) << manual.Path;
  EXPECT_FALSE(Exists(Win + "\\Desktop\\Sample Manual.lnk"));

  // The INI entries in the Windows directory's INI file.
  char value[512];
  // A file name without a path means the Windows directory. The empty default makes a missing
  // entry fail the comparison.
  GetPrivateProfileStringA("Sample", "InstallFolder", "", value, sizeof value, "zutsample.ini");
  EXPECT_EQ(std::string(value), Dest() + "\\readme.txt");
  GetPrivateProfileStringA("Sample", "Manual", "", value, sizeof value, "zutsample.ini");
  EXPECT_EQ(std::string(value), Dest() + "\\docs\\manual.txt");

  // The uninstall log, line by line (UTF-8 with its byte-order mark).
  const std::vector<std::string> expected = {
      "\xEF\xBB\xBF[UNINS]",
      Dest() + "\\*.*=",
      Dest() + "\\docs\\manual.txt=",
      Dest() + "\\docs\\changes.txt=",
      Win + "\\Desktop\\Sample Read Me.*=",
      Win + "\\Start Menu\\Sample Read Me.*=",
      Win + "\\Start Menu\\Programs\\ZUT Sample\\Sample Read Me.*=",
      Win + "\\Start Menu\\Sample Manual.*=",
      Win + "\\Start Menu\\Programs\\ZUT Sample\\Sample Manual.*=",
      Win + "\\zutsample.ini=",
      "[Folders]",
      Win + "\\Start Menu\\Programs\\ZUT Sample=",
  };
  // Order counts here, blank lines do not. Files directly in the install folder share one wildcard
  // entry, while those in docs are listed singly.
  EXPECT_EQ(NonEmptyLines(ReadAll(Dest() + "\\uninstall.cfg")), expected);

  // The registration.
  std::string v;
  ASSERT_TRUE(
      Os.RegGetString(TRegRoot::rrLocalMachine, UninstallKeyPath(Header), "DisplayName", v));
  EXPECT_EQ(v, Header);
  ASSERT_TRUE(
      Os.RegGetString(TRegRoot::rrLocalMachine, UninstallKeyPath(Header), "UninstallString", v));
  // The program path is quoted because it holds spaces; the header follows as it is, without
  // quotes.
  EXPECT_EQ(v, "\"" + Dest() + "\\uninstaller.exe\" " + Header);

  // The launched program ran in the install folder.
  const std::string marker = Dest() + "\\launched.txt";
  // The program may have created the file and not yet written it: wait for its whole text.
  const std::string launcher = Dest() + "\\marker.exe";
  // Polls up to 200 times, 100 ms apart, so about 20 seconds at most. If the text never arrives,
  // the check below reports what was found.
  for (int i = 0; i < 200 && !SameText(ReadAll(marker), launcher); ++i) Sleep(100);
  EXPECT_TRUE(SameText(ReadAll(marker), launcher)) << ReadAll(marker);
}

TEST_F(InstallRunWin32Test, OverAnExistingInstallationNoKeepsYesReplaces) {
  In.LaunchChosen = false;
  ASSERT_NO_THROW(Install());
  const std::string settings = Dest() + "\\settings.ini";
  std::ofstream(settings, std::ios::binary) << "the user's own settings";
  // No must come first: it leaves the user's text in place for the Yes round to replace.
  for (int answer : {idNo, idYes}) {
    MakeWorkingFolder();
    // Only settings.ini may raise a question, though the other files are installed already; one
    // about another file would land in Unexpected.
    Os.Answers = {{"File Already Exists (settings.ini). Overwrite?", answer}};
    ASSERT_NO_THROW(Install());
    EXPECT_TRUE(Os.Answers.empty());
    EXPECT_TRUE(Os.Unexpected.empty()) << Os.Unexpected.front();
    // Both sides are true after No and both false after Yes, so one line checks keeping and
    // replacing.
    EXPECT_EQ(ReadAll(settings) == "the user's own settings", answer == idNo);
    EXPECT_EQ(Exists(Work() + "\\settings.ini"), answer == idNo);  // No keeps the working copy
  }
}

// FileList still names the whole sample and marker.exe, so their absence shows that the work
// station list is used instead. The installer, its configuration and the uninstall log are there
// in addition to the two listed files.
TEST_F(InstallRunWin32Test, NetworkInstallCopiesExactlyTheWorkStationList) {
  S.WorkStationList = {"readme.txt~<INSTALLDIR>", "manual.txt~<SUBDOCS>"};
  In.NetworkInstall = true;
  In.LaunchChosen = false;
  ASSERT_NO_THROW(Install());
  std::vector<std::string> installed;
  WIN32_FIND_DATAA fd;
  for (const std::string& dir : {Dest(), Dest() + "\\docs"}) {
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) installed.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  // The search promises no order, and two folders are joined, so the names are sorted before the
  // comparison.
  std::sort(installed.begin(), installed.end());
  EXPECT_EQ(installed, (std::vector<std::string>{"install.cfg", "install.exe", "manual.txt",
                                                 "readme.txt", "uninstall.cfg"}));
}

TEST_F(InstallRunWin32Test, AFileHeldOpenIsReportedAndTheRestInstalled) {
  In.LaunchChosen = false;
  MakeFolderPath(Dest());
  const std::string held = Dest() + "\\readme.txt";
  std::ofstream(held, std::ios::binary) << "in use";
  // Opened without sharing, as a running program holds its files.
  HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The locked file must bring exactly this one message; OK lets the run continue with the other
  // files.
  Os.Answers = {{"ERROR on readme.txt", idOK}};
  ASSERT_NO_THROW(Install());
  // The handle must be closed before ReadAll below, since it shares the file with nobody, and
  // before TearDown removes the tree.
  CloseHandle(h);
  EXPECT_TRUE(Os.Answers.empty());
  EXPECT_TRUE(Os.Unexpected.empty()) << Os.Unexpected.front();
  EXPECT_EQ(ReadAll(held), "in use");
  for (const char* f : {"license.txt", "logo.bmp", "settings.ini", "docs\\manual.txt"})
    EXPECT_TRUE(Exists(Dest() + "\\" + f)) << f;
  EXPECT_TRUE(View.Closed);
}

}  // namespace
}  // namespace zut
