#include "common/entry_name.h"

#include <gtest/gtest.h>

#include <string>

using namespace zut;

TEST(EntryName, EveryRuleAcceptedAndRefused) {
  struct Case {
    std::string name;
    const char* problem;  // nullptr: accepted
  };
  const char* const dotPart = "a part is \".\" or \"..\"";
  const char* const control = "it holds a control character";
  const char* const forbidden = "it holds a character Windows forbids in names (<>\"|?*)";
  const char* const trailing = "a part ends in a dot or a space";
  const char* const device = "a part is a device name";
  const Case cases[] = {
      // Bare names and names with folders.
      {"readme.txt", nullptr},
      {"de\\app.mo", nullptr},
      {"a\\b\\c\\d.e", nullptr},
      {" lead space.txt", nullptr},
      {".profile", nullptr},
      {"..hidden", nullptr},
      {"a..b", nullptr},
      {"caf\xE9 \xC3\xA9t\xC3\xA9.txt", nullptr},  // ANSI and UTF-8 bytes above 127
      {"$S$.t", nullptr},
      {"#[]{}()!@%^&+=,;'`~.x", nullptr},
      // Empty, rooted, on a drive.
      {"", "it is empty"},
      {"\\abs\\x.txt", "it is rooted"},
      {"\\\\server\\share\\x", "it is rooted"},
      {"C:x.txt", "it names a drive"},
      {"c:\\x.txt", "it names a drive"},
      // Parts.
      {"a\\\\b", "a part is empty"},
      {"a\\", "a part is empty"},
      {".", dotPart},
      {"..", dotPart},
      {"..\\..\\x", dotPart},
      {"..\\..\\v5\\a.t", dotPart},
      {"a\\.\\b", dotPart},
      {"a\\..", dotPart},
      {"a/b", "it holds \"/\""},
      {"../x", "it holds \"/\""},
      {"ab:stream", "it holds \":\""},
      {"a\\c:x", "it holds \":\""},
      {std::string("a\0b", 3), control},
      {"tab\there", control},
      {"new\nline", control},
      {"del\x7F", control},
      {"\x1F", control},
      {"a<b", forbidden},
      {"a>b", forbidden},
      {"a\"b", forbidden},
      {"a|b", forbidden},
      {"a?b", forbidden},
      {"*.*", forbidden},
      {"name.", trailing},
      {"name ", trailing},
      {"folder.\\x", trailing},
      {"folder \\x", trailing},
      // Devices, with or without an extension, in any case, in any part.
      {"CON", device},
      {"con.txt", device},
      {"Prn.tar.gz", device},
      {"aux", device},
      {"NUL .txt", device},
      {"a\\nul", device},
      {"COM1", device},
      {"com9.log", device},
      {"LPT1", device},
      {"lpt9", device},
      {"COM0", device},
      {"CONIN$", device},
      {"conout$.x", device},
      {"COM\xB9", device},
      {"lpt\xC2\xB3.txt", device},
      // Near devices.
      {"CONSOLE", nullptr},
      {"console.txt", nullptr},
      {"xcon", nullptr},
      {"COM", nullptr},
      {"COM10", nullptr},
      {"LPT", nullptr},
      {"LPTA", nullptr},
      {"nul_file", nullptr},
      {"com1x.txt", nullptr},
  };
  for (const auto& c : cases) {
    const char* got = EntryNameProblem(c.name);
    if (c.problem)
      EXPECT_STREQ(got, c.problem) << c.name;
    else
      EXPECT_EQ(got, nullptr) << c.name << ": " << got;
  }
}

TEST(EntryName, PartsAreCheckedAloneAndTheMessageShowsNoRawControl) {
  EXPECT_EQ(NamePartProblem("app.mo"), nullptr);
  EXPECT_STREQ(NamePartProblem("de\\app.mo"), "a part holds \"\\\"");
  EXPECT_STREQ(NamePartProblem(""), "a part is empty");
  EXPECT_STREQ(NamePartProblem("aux.h"), "a part is a device name");

  EXPECT_NO_THROW(CheckEntryName("sub\\file.txt"));
  try {
    CheckEntryName("..\\x\n");
    FAIL() << "no exception";
  } catch (const EUnsafeEntryName& e) {
    EXPECT_EQ(e.Message, "Unsafe file name \"..\\x\\x0A\" in the set: a part is \".\" or \"..\"");
  }
}
