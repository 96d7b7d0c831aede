/*
 * Runs ParseCommandLine over a table of lines and compares each field of the result, then checks
 * the wording of its errors. One parser serves both programs: the mask passed with each line
 * decides which switches it accepts and whether free text may follow them. Rows marked bad are
 * compared in full as well, because switches that were understood must survive an error elsewhere
 * in the line.
 */
#include "common/command_line.h"

#include <gtest/gtest.h>

using namespace zut;

namespace {

// Without swTrailingText a loose word such as "word" is an error.
constexpr uint32_t kInstaller = swSilent | swLog | swNoRestart | swHelp | swInstallFolder;
// Has neither swNoRestart nor swInstallFolder, so "/NORESTART My App" reports an error yet still
// yields the trailing text "My App".
constexpr uint32_t kUninstaller = swSilent | swLog | swHelp | swTrailingText;

// One line and what it must parse to. The field bad only says whether an error text is expected;
// its wording is checked in the second test.
struct TCase {
  const char* line;
  uint32_t accepted;
  bool silent, noRestart, help;
  const char* log;
  const char* folder;
  const char* trailing;
  bool bad;
};

}  // namespace

// The rows fix these rules: switches start with "/" or "-" in either case, the last /LOG= wins,
// and a folder or trailing text loses the blanks at its end but keeps those inside, so "My  App "
// becomes "My  App".
TEST(CommandLine, ParsesTheSwitchesOfBothPrograms) {
  const TCase cases[] = {
      // line                                   accepted     S  NR help log  folder trailing bad
      {"", kInstaller, false, false, false, "", "", "", false},
      {"   ", kInstaller, false, false, false, "", "", "", false},
      {"/S", kInstaller, true, false, false, "", "", "", false},
      {"-s", kInstaller, true, false, false, "", "", "", false},
      {"/s /NoRestart", kInstaller, true, true, false, "", "", "", false},
      {"/?", kInstaller, false, false, true, "", "", "", false},
      {"/S /S", kInstaller, true, false, false, "", "", "", false},
      {"/LOG=C:\\a.txt", kInstaller, false, false, false, "C:\\a.txt", "", "", false},
      {"/log=\"C:\\my logs\\a.txt\" /S", kInstaller, true, false, false, "C:\\my logs\\a.txt", "",
       "", false},
      {"\"/LOG=C:\\my logs\\a.txt\"", kInstaller, false, false, false, "C:\\my logs\\a.txt", "", "",
       false},
      {"/LOG=a.txt /LOG=b.txt", kInstaller, false, false, false, "b.txt", "", "", false},
      {"/S /D=C:\\Program Files\\My App", kInstaller, true, false, false, "",
       "C:\\Program Files\\My App", "", false},
      {"/d=C:\\x y  ", kInstaller, false, false, false, "", "C:\\x y", "", false},
      {"/D=\"C:\\x y\"", kInstaller, false, false, false, "", "C:\\x y", "", false},
      // "/D=" is last: what follows is part of the folder.
      {"/D=C:\\x /S", kInstaller, false, false, false, "", "C:\\x /S", "", false},
      {"/S /D=", kInstaller, true, false, false, "", "", "", true},
      {"/D=  ", kInstaller, false, false, false, "", "", "", true},
      {"/LOG=", kInstaller, false, false, false, "", "", "", true},
      {"/LOG", kInstaller, false, false, false, "", "", "", true},
      {"/X", kInstaller, false, false, false, "", "", "", true},
      {"/S=1", kInstaller, false, false, false, "", "", "", true},
      {"/SILENT", kInstaller, false, false, false, "", "", "", true},
      {"/D C:\\x", kInstaller, false, false, false, "", "", "", true},
      {"word", kInstaller, false, false, false, "", "", "", true},
      // An error does not hide the switches around it.
      {"/X /S /LOG=l.txt", kInstaller, true, false, false, "l.txt", "", "", true},
      // The uninstaller: leading switches, then its registered name.
      {"My App", kUninstaller, false, false, false, "", "", "My App", false},
      {"/S My  App ", kUninstaller, true, false, false, "", "", "My  App", false},
      {"/S /LOG=\"C:\\u log.txt\" My App", kUninstaller, true, false, false, "C:\\u log.txt", "",
       "My App", false},
      {"/NORESTART My App", kUninstaller, false, false, false, "", "", "My App", true},
      {"/D=C:\\x", kUninstaller, false, false, false, "", "", "", true},
  };
  for (const TCase& c : cases) {
    const TCommandLine line = ParseCommandLine(c.line, c.accepted);
    // Adds the line to each failure message, since all rows share the same checks.
    SCOPED_TRACE(c.line);
    EXPECT_EQ(line.Silent, c.silent);
    EXPECT_EQ(line.NoRestart, c.noRestart);
    EXPECT_EQ(line.Help, c.help);
    EXPECT_EQ(line.LogFile, c.log);
    EXPECT_EQ(line.InstallFolder, c.folder);
    EXPECT_EQ(line.TrailingText, c.trailing);
    EXPECT_EQ(!line.Error.empty(), c.bad) << line.Error;
  }
}

// With two mistakes in one line the first is reported: "/LOG= /X" complains about the missing
// file, not about /X.
TEST(CommandLine, ErrorsNameWhatIsWrong) {
  EXPECT_EQ(ParseCommandLine("/S /Q", kInstaller).Error, "Unknown switch: /Q");
  EXPECT_EQ(ParseCommandLine("/D=", kInstaller).Error, "/D= needs a folder");
  EXPECT_EQ(ParseCommandLine("/LOG= /X", kInstaller).Error, "/LOG= needs a file");
}
