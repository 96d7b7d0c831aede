// The setup author's checks of install.cfg against its payload, on the virtual Windows: each
// finding with its severity and line.
#include "config/config_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"

namespace zut {
namespace {

std::vector<TSetupFinding> Check(TMemoryPlatform& os, const std::string& cfg) {
  os.AddFile("C:\\set\\install.cfg", cfg);
  return CheckSetupConfig("C:\\set\\install.cfg", PayloadNames("C:\\payload"));
}

class SetupCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"app.exe", "readme.txt", "logo.bmp", "pic.gif", "docs\\manual.txt"})
      Os.AddFile(std::string("C:\\payload\\") + f, std::string("x"));
  }
  TMemoryPlatform Os;
  TPlatformScope Scope{Os};
};

const char kGood[] =
    "[Setup - Main]\n"
    "Launch=<INSTALLDIR>app.exe\n"
    "Bitmap File=logo.bmp\n"
    "INI File=app.ini\n"
    "[Directories]\n"
    "D1=<INSTALLDIR>~\n"
    "D2=<SubDocs>~docs\n"
    "[Files]\n"
    "F1=app.exe~<INSTALLDIR>\n"
    "F2=docs\\manual.txt~<SUBDOCS>\n"
    "[Desktop]\n"
    "L1=App~<INSTALLDIR>app.exe~X~~<INSTALLDIR>app.exe\n"
    "[INI - Setup]\n"
    "I1=Paths~Home~<INSTALLDIR>app.exe\n";

TEST_F(SetupCheckTest, ACleanConfigurationHasNoFindings) {
  // Keys compare without regard to case, as the installer compares them.
  EXPECT_TRUE(Check(Os, kGood).empty());
}

TEST_F(SetupCheckTest, EachProblemWithItsSeverityAndLine) {
  struct Row {
    std::string cfg;
    bool error;
    int line;
    std::string message;
  };
  const std::string dirs = "[Directories]\nD1=<INSTALLDIR>~\n";  // lines 1-2
  const std::vector<Row> rows = {
      {"[Directories]\nD1=<WINDOWS>~\n", true, 1, "no <INSTALLDIR> entry"},
      {"[Setup - Main]\n", true, 0, "no <INSTALLDIR> entry"},
      {dirs + "[Files]\nF1=missing.dll~<INSTALLDIR>\n", true, 4,
       "\"missing.dll\" is not in the payload"},
      {dirs + "[Files]\nF1=app.exe~<APPDIR>\n", false, 4,
       "key \"<APPDIR>\" matches no [Directories] entry"},
      {dirs + "[WorkStation]\nW1=app.exe~<INSTALLDIR>~x\n", false, 4, "ask flag is a lower-case x"},
      {dirs + "[WorkStation]\nW1=nothere.exe~<INSTALLDIR>\n", true, 4, "not in the payload"},
      {dirs + "[Files]\nF=app.exe~<INSTALLDIR>\n[Desktop]\nL=App~<INSTALLDIR>app.exe~x~X~i\n",
       false, 6, "desktop flag is a lower-case x"},
      {dirs + "[Files]\nF=app.exe~<INSTALLDIR>\n[Desktop]\nL=App~<INSTALLDIR>app.exe~X~x~i\n",
       false, 6, "Start Menu flag is a lower-case x"},
      {dirs + "[Desktop]\nL=App~<INSTALLDIR>app.exe~X~X~i\n", false, 4,
       "target \"app.exe\" is not installed by any"},
      {dirs + "[Desktop]\nL=App~<OTHER>app.exe~X~X~i\n", false, 4,
       "target key \"<OTHER>\" matches no [Directories] entry"},
      {dirs + "[Setup - Main]\nINI File=a.ini\n[INI - Setup]\nI=S~K~<NOPE>x\n", false, 6,
       "value key \"<NOPE>\" matches no"},
      {dirs + "[INI - Setup]\nI=S~K~<INSTALLDIR>x\n", true, 4, "names no \"INI File\""},
      {dirs + "[Setup - Main]\nLaunch=<INSTALLDIR>absent.exe\n", true, 4,
       "Launch=<INSTALLDIR>absent.exe: \"absent.exe\" is not in the payload"},
      {dirs + "[Setup - Main]\nLaunch=<installdir>app.exe\n", false, 4,
       "only counts at the very front (letter case included)"},
      {dirs + "[Setup - Main]\nBitmap File=pic.gif\n", true, 4, "only .bmp, .ico, .wmf and .emf"},
      {dirs + "[Setup - Main]\nInstall Dir=C:\\Apps\\X\n", false, 4, "give a folder name"},
      {dirs + "[Setup - Main]\nBitmap File=gone.bmp\n", false, 4,
       "\"gone.bmp\" is not in the payload"},
  };
  for (const auto& row : rows) {
    const auto found = Check(Os, row.cfg);
    bool hit = false;
    for (const auto& f : found)
      hit = hit || (f.Error == row.error && f.Line == row.line &&
                    f.Message.find(row.message) != std::string::npos);
    std::string all;
    for (const auto& f : found) all += FormatFinding("install.cfg", f) + "\n";
    EXPECT_TRUE(hit) << row.cfg << "\nexpected line " << row.line << ": " << row.message
                     << "\ngot:\n"
                     << all;
  }
}

TEST_F(SetupCheckTest, ARelativeConfigurationPathIsTheFileInTheCurrentFolder) {
  Os.AddFile("C:\\set\\install.cfg", std::string(kGood));
  Os.AddFile("C:\\WINDOWS\\install.cfg", std::string("[Setup - Main]\n"));
  ASSERT_TRUE(Os.SetCurrentDir("C:\\set"));
  EXPECT_TRUE(CheckSetupConfig("install.cfg", PayloadNames("C:\\payload")).empty());
}

TEST_F(SetupCheckTest, FindingsAreFormattedLikeACompilerMessage) {
  EXPECT_EQ(FormatFinding("a/install.cfg", {true, 12, "bad"}), "a/install.cfg:12: error: bad");
  EXPECT_EQ(FormatFinding("install.cfg", {false, 0, "odd"}), "install.cfg: warning: odd");
}

}  // namespace
}  // namespace zut
