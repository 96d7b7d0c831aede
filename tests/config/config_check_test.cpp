// The setup author's checks of install.cfg against its payload, on the virtual Windows: each
// finding with its severity and line.
#include "config/config_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "platform/memory/memory_platform.h"

namespace zut {
namespace {

// Writes cfg to the virtual C:\set and scans C:\payload afresh on each call, so files added to Os
// beforehand are taken into account. Neither ScanPayload nor CheckSetupConfig is handed the
// platform, so the fixture's Scope has to be in place.
std::vector<TSetupFinding> Check(TMemoryPlatform& os, const std::string& cfg) {
  os.AddFile("C:\\set\\install.cfg", cfg);
  return CheckSetupConfig("C:\\set\\install.cfg", ScanPayload("C:\\payload"));
}

class SetupCheckTest : public ::testing::Test {
 protected:
  // The tests rely on this set: a program to launch, a bitmap, a picture in a format that is
  // refused as a bitmap, and one file in a subfolder. The contents do not matter but must not be
  // empty.
  void SetUp() override {
    for (const char* f : {"app.exe", "readme.txt", "logo.bmp", "pic.gif", "docs\\manual.txt"})
      Os.AddFile(std::string("C:\\payload\\") + f, std::string("x"));
  }
  // Os has to be declared before Scope, which takes a reference to it: members are built in this
  // order and destroyed in reverse.
  TMemoryPlatform Os;
  TPlatformScope Scope{Os};
};

// The base that other tests extend. [Setup - Main] must stay the first line, because they insert
// keys after the first line break, and the text must end with a line break so that sections can be
// appended. The key of D2 is deliberately spelled in another letter case in F2.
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
  // A full path is taken as it is, as the wizard takes it.
  for (const std::string dir : {"D:\\Apps\\X", "\\\\server\\share\\X"}) {
    std::string cfg = kGood;
    // Right after the first line break the new key falls into [Setup - Main].
    cfg.insert(cfg.find('\n') + 1, "Install Dir=" + dir + "\n");
    EXPECT_TRUE(Check(Os, cfg).empty()) << cfg;
  }
}

TEST_F(SetupCheckTest, EachProblemWithItsSeverityAndLine) {
  struct Row {
    std::string cfg;
    bool error;
    // 0 stands for a finding about the file as a whole, such as a section that is not there at
    // all; if the section exists but lacks the entry, its header line is given.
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
      {dirs + "[Setup - Main]\nInstall Dir=\\Apps\\X\n", false, 4, "give a folder name"},
      // The setup program's icon lies beside install.cfg (C:\set) or where an absolute path says.
      {dirs + "[Setup - Main]\nSetup Icon=gone.ico\n", true, 4, "Setup Icon=gone.ico: no such file"},
      {dirs + "[Setup - Main]\nSetup Icon=C:\\payload\\logo.bmp\n", true, 4, "not an icon (.ico) file"},
      {dirs + "[Setup - Main]\nInstall Dir=Apps:X\n", false, 4, "give a folder name"},
      {dirs + "[Setup - Main]\nBitmap File=gone.bmp\n", false, 4,
       "\"gone.bmp\" is not in the payload"},
      // Typos: the nearest known name.
      {dirs + "[Setup - Main]\nInstal Dir=App\n", false, 4,
       "unknown key \"Instal Dir\": the installer ignores it (did you mean \"Install Dir\"?)"},
      {dirs + "[Setup - Main]\nLanch=<INSTALLDIR>app.exe\n", false, 4,
       "(did you mean \"Launch\"?)"},
      {dirs + "[Setup - Main]\nShow Warning Screens=0\n", false, 4,
       "(did you mean \"Show Warning Screen\"?)"},
      {dirs + "[Setup - Main]\nShowReboot=0\n", false, 4, "(did you mean \"Show Re-Boot\"?)"},
      {dirs + "[Setup - Main]\nColour Scheme=1\n", false, 4,
       "unknown key \"Colour Scheme\": the installer ignores it\0"},
      {dirs + "[File]\nF1=app.exe~<INSTALLDIR>\n", false, 3,
       "unknown section [File]: the installer ignores it (did you mean \"Files\"?)"},
      {dirs + "[Desktops]\n", false, 3, "(did you mean \"Desktop\"?)"},
      // Values of the wrong type are read as the default.
      {dirs + "[Setup - Main]\nShow Warning Screen=yes\n", true, 4,
       "Show Warning Screen=yes: not a Boolean (1 yes, 0 no); the installer reads the default 1"},
      {dirs + "[Setup - Main]\nDither From=blue\n", true, 4,
       "Dither From=blue: not a colour number (0x00BBGGRR); the installer reads the default "
       "16711680 instead; blue is 16711680"},
      {dirs + "[Setup - Main]\nHeader Font Color=clRed\n", true, 4, "clRed is 255"},
      {dirs + "[Setup - Main]\nHeader Font Size=12pt\n", true, 4, "12pt: not a number"},
      {dirs + "[Setup - Main]\nDither To=0x\n", true, 4, "Dither To=0x: not a colour"},
      {dirs + "[Files]\nF=app.exe~<INSTALLDIR>\n[Files - OverWrite]\nFile #0=yes\n", true, 6,
       "File #0=yes: not a Boolean"},
      {dirs + "[Files]\nF=app.exe~<INSTALLDIR>\n[Files - OverWrite]\nFile #1=1\n", false, 6,
       "File #1: matches no [Files] entry"},
      {dirs + "[Files]\nF=app.exe~<INSTALLDIR>\n[Files - OverWrite]\nFile1=1\n", false, 6,
       "File1: matches no [Files] entry"},
      // Nothing to install.
      {dirs, true, 0, "[Files] lists no file (nor does [WorkStation])"},
      {dirs + "[Files]\n", true, 3, "the installation would install nothing"},
  };
  // The fragments are incomplete, so one may raise several findings; one without [Files], for
  // example, also installs nothing. A row passes if any finding fits it in severity, line and
  // message together.
  for (const auto& row : rows) {
    const auto found = Check(Os, row.cfg);
    bool hit = false;
    // A message ending in \0 must match to its end.
    const std::string want = row.message.c_str();
    const bool whole = want.size() != row.message.size();
    for (const auto& f : found)
      hit = hit || (f.Error == row.error && f.Line == row.line &&
                    (whole ? f.Message == want : f.Message.find(want) != std::string::npos));
    // Lists what was really found, so a failed row shows at once whether the text, the line or the
    // severity differs.
    std::string all;
    for (const auto& f : found) all += FormatFinding("install.cfg", f) + "\n";
    EXPECT_TRUE(hit) << row.cfg << "\nexpected line " << row.line << ": " << row.message
                     << "\ngot:\n"
                     << all;
  }
}

TEST_F(SetupCheckTest, ASetupIconBesideInstallCfgOrAnywhereByPathPasses) {
  // The length is given because the data contains zero bytes; without it the string would end at
  // the first one and be empty.
  const std::string ico("\0\0\1\0\1\0", 6);
  Os.AddFile("C:\\set\\art\\app.ico", ico);
  Os.AddFile("D:\\icons\\app.ico", ico);
  // The relative values start from the folder of install.cfg, not from the payload: both lead to
  // C:\set\art\app.ico. The absolute one is on another drive.
  for (const char* value : {"art\\app.ico", "D:\\icons\\app.ico", "..\\set\\art\\app.ico"}) {
    std::string cfg = kGood;
    cfg.insert(cfg.find('\n') + 1, std::string("Setup Icon=") + value + "\n");
    const auto found = Check(Os, cfg);
    // Looks for findings about the icon only, so a failure here points to how its path was
    // resolved.
    EXPECT_TRUE(std::none_of(found.begin(), found.end(), [](const TSetupFinding& f) {
      return f.Message.find("Setup Icon") != std::string::npos;
    })) << value;
  }
}

TEST_F(SetupCheckTest, CorrectSpellingsAndNumbersPass) {
  // Every key in another letter case, numbers in each notation the installer reads.
  std::string main = "[Setup - Main]\n";
  // Built from the checker's own rule table, so a key added there is covered without a change
  // here. Strings get a file that exists in the payload. The other types share one number, with a
  // blank in front and the top bit of 32 set, which must pass for Booleans and colours alike.
  for (const auto& rule : SetupMainKeys())
    main += UpperCase(rule.Key) + "=" +
            (rule.Type == TSetupValueType::svString ? "logo.bmp" : " 0x80000005") + "\n";
  // The base configuration has two [Files] entries, so the numbers 0 and 1 both have a match. The
  // values show that a Boolean may be written in hexadecimal with $ or as a negative number.
  main += "[Files - OverWrite]\nFile #1=$1\nfile #0=-2\n";
  for (const auto& f : Check(Os, std::string(kGood) + main))
    ADD_FAILURE() << FormatFinding("install.cfg", f);
}

// Differences in letter case and blanks and a single missing or extra letter still lead to a name.
// An empty result means no suggestion, which is right for a word unlike all the names, for one too
// short to judge and for an empty one.
TEST_F(SetupCheckTest, NearestNameIsATypoOrNothing) {
  const std::vector<std::string> names = {"Install Dir", "INI File", "Launch", "Folder"};
  const struct {
    const char* word;
    const char* nearest;
  } rows[] = {{"Instal Dir", "Install Dir"},
              {"installdir", "Install Dir"},
              {"INIFile", "INI File"},
              {"Lunch", "Launch"},
              {"Folders", "Folder"},
              {"Colour", ""},
              {"X", ""},
              {"", ""}};
  for (const auto& r : rows) EXPECT_EQ(NearestName(r.word, names), r.nearest) << r.word;
}

TEST_F(SetupCheckTest, ThePayloadsProblemsComeWithTheirFiles) {
  // A name Windows cannot hold is an error; one bare name in two folders and a folder of empty
  // files only are not (a revision-2 set carries them), but no set before revision 2 can.
  Os.AddFile("C:\\bad\\app.exe", std::string("x"));
  // Differs from the first file in folder and letter case only, so both must end up under one bare
  // name.
  Os.AddFile("C:\\bad\\sub\\APP.EXE", std::string("y"));
  Os.AddFile("C:\\bad\\what?.txt", std::string("z"));
  Os.AddFile("C:\\bad\\empty\\nothing.txt", std::string());
  const TPayload p = ScanPayload("C:\\bad");
  // Stops the test here if the count is wrong, since the next check reads the first element.
  ASSERT_EQ(p.Problems.size(), 1u);
  EXPECT_NE(FormatFinding(p.Problems[0].Path, p.Problems[0])
                .find("C:\\bad\\what?.txt: error: name not usable on Windows or in a scan list: "
                      "\"bad\\what?.txt\""),
            std::string::npos);
  // Two files share a bare name and one folder holds only an empty file. These cost the set its
  // revision 1 fitness but are not counted among the problems.
  EXPECT_FALSE(p.FitsRevision1);
  // The lookup key is the bare name in upper case, while the paths listed under it keep their own
  // spelling, relative to the payload folder.
  EXPECT_EQ(p.ByName.at("APP.EXE"), (std::vector<std::string>{"app.exe", "sub\\APP.EXE"}));
  EXPECT_EQ(p.Paths.count("EMPTY\\NOTHING.TXT"), 1u);
  // check reports them first, before the configuration's own findings.
  Os.AddFile("C:\\set\\install.cfg", std::string(kGood));
  const auto found = CheckSetupConfig("C:\\set\\install.cfg", p);
  // Further findings are expected, because the base configuration names files that this payload
  // lacks; only the first one's origin matters.
  ASSERT_GE(found.size(), 1u);
  EXPECT_EQ(found[0].Path, p.Problems[0].Path);
  EXPECT_TRUE(ScanPayload("C:\\payload").FitsRevision1);
  // One empty file in a folder of its own was accepted above, but a payload with nothing else is a
  // problem, as no file would be installed.
  Os.AddFile("C:\\empties\\a.txt", std::string());
  const TPayload empties = ScanPayload("C:\\empties");
  ASSERT_EQ(empties.Problems.size(), 1u);
  EXPECT_EQ(empties.Problems[0].Message,
            "the payload holds only empty files, which the installer would not create");
  // The five files lie in two folders, the payload folder itself and docs.
  EXPECT_EQ(ScanPayload("C:\\payload").Folders.size(), 2u);
  // A folder that does not exist is reported as a problem like any other finding, not thrown as an
  // exception.
  const TPayload none = ScanPayload("C:\\nothing");
  ASSERT_EQ(none.Problems.size(), 1u);
  EXPECT_EQ(none.Problems[0].Message, "the payload folder holds no files");
}

TEST_F(SetupCheckTest, ARelativeConfigurationPathIsTheFileInTheCurrentFolder) {
  Os.AddFile("C:\\set\\install.cfg", std::string(kGood));
  // A decoy. The Windows profile functions look for a bare file name in the Windows folder, and
  // this file would raise findings because it has no <INSTALLDIR> entry. An empty result therefore
  // proves that the one in C:\set was read.
  Os.AddFile("C:\\WINDOWS\\install.cfg", std::string("[Setup - Main]\n"));
  ASSERT_TRUE(Os.SetCurrentDir("C:\\set"));
  EXPECT_TRUE(CheckSetupConfig("install.cfg", ScanPayload("C:\\payload")).empty());
}

TEST_F(SetupCheckTest, FindingsAreFormattedLikeACompilerMessage) {
  EXPECT_EQ(FormatFinding("a/install.cfg", {true, 12, "bad", {}}), "a/install.cfg:12: error: bad");
  EXPECT_EQ(FormatFinding("install.cfg", {false, 0, "odd", {}}), "install.cfg: warning: odd");
}

}  // namespace
}  // namespace zut
