/*
 * Checks the parsing and editing of INI text held in memory, then its loading and saving as a
 * configuration file. The lookup, listing and editing tests each parse their own copy of one
 * irregular sample, so edits in one can't reach another. Edits are checked through the object
 * itself and by parsing or comparing the text it writes out. The file test runs on the in-memory
 * platform, which lets it plant exact bytes and read back what was saved.
 */
#include "platform/profile_text.h"

#include "common/utf8.h"
#include "platform/memory/memory_platform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zut {
namespace {

// The irregular lines each serve a check: padded names and values, a key repeated in another case,
// a line without an equals sign, a lone quote, bare line feeds, and a second section of the same
// name.
const char* kIni =
    "; a comment line\r\n"
    "[Setup - Main]\r\n"
    "  Install Dir  =  C:\\Prog  \r\n"
    "Header=\"Quoted Text\"\r\n"
    "Single='x'\r\n"
    "Lone=\"\r\n"
    "install dir=second wins not\r\n"
    "NoEquals\r\n"
    "Empty=\r\n"
    "\r\n"
    "[ Files ]\n"
    "b=2\n"
    "a=1\n"
    "B=3\n"
    "[setup - main]\n"
    "Other=later section of the same name\n";

TEST(ProfileText, LooksUpWithTheProfileRules) {
  TProfileText t(kIni);
  // Names match without regard to case or outer blanks, and the first of two equal keys wins.
  // "Other" is not found because only the first section of a name is searched. Quotes are still
  // part of the value at this stage.
  struct {
    const char *Section, *Key;
    bool Found;
    const char* Value;
  } cases[] = {
      {"Setup - Main", "Install Dir", true, "C:\\Prog"},
      {"SETUP - MAIN", "install dir", true, "C:\\Prog"},
      {" Setup - Main ", " Install Dir ", true, "C:\\Prog"},
      {"Setup - Main", "Header", true, "\"Quoted Text\""},
      {"Setup - Main", "Empty", true, ""},
      {"Setup - Main", "NoEquals", false, ""},
      {"Setup - Main", "Other", false, ""},
      {"Setup - Main", "Missing", false, ""},
      {"Files", "b", true, "2"},
      {"Nope", "b", false, ""},
  };
  for (const auto& c : cases) {
    std::string v;
    EXPECT_EQ(t.GetString(c.Section, c.Key, v), c.Found) << c.Section << "/" << c.Key;
    if (c.Found) {
      EXPECT_EQ(v, c.Value) << c.Key;
    }
  }
}

TEST(ProfileText, ValuesLoseMatchingQuotesAndAreCut) {
  // Quotes go only as a matching pair, so a lone one stays. They are removed before the cut:
  // "abcdef" in quotes with a limit of 3 gives abc, where cutting first would leave a quote and
  // ab.
  struct {
    const char *In, *Out;
    size_t Max;
  } cases[] = {
      {"\"Quoted Text\"", "Quoted Text", 1023},
      {"'x'", "x", 1023},
      {"\"", "\"", 1023},
      {"\"a'", "\"a'", 1023},
      {"abcdef", "abc", 3},
      {"\"abcdef\"", "abc", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfileValueOut(c.In, c.Max), c.Out) << c.In;
}

TEST(ProfileText, ListsKeysAndSectionsInFileOrder) {
  TProfileText t(kIni);
  // NoEquals is not a key, and the second "install dir" is not listed again.
  EXPECT_EQ(t.Keys("setup - main"),
            (std::vector<std::string>{"Install Dir", "Header", "Single", "Lone", "Empty"}));
  EXPECT_EQ(t.Keys("Files"), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(t.Keys("None").empty());
  EXPECT_EQ(t.Sections(), (std::vector<std::string>{"Setup - Main", "Files"}));
}

TEST(ProfileText, WritesReplaceAppendAndErase) {
  TProfileText t(kIni);
  // Replaces the value of the existing "a", whose place and spelling stay, and drops the leading
  // blanks of the new value.
  t.SetString("files", "A", "  new");
  t.SetString("Files", "c", "4");
  t.SetString("New Section", "k", "v");
  std::string v;
  ASSERT_TRUE(t.GetString("Files", "a", v));
  EXPECT_EQ(v, "new");
  EXPECT_EQ(t.Keys("Files"), (std::vector<std::string>{"b", "a", "c"}));
  // Parsing the written text anew shows that the edits are in the text and not just in the object.
  TProfileText again(t.Text());
  ASSERT_TRUE(again.GetString("new section", "K", v));
  EXPECT_EQ(v, "v");
  EXPECT_TRUE(again.DeleteKey("Files", "b"));
  EXPECT_FALSE(again.DeleteKey("Files", "zz"));
  // Deleting the first of two equal keys uncovers the second.
  EXPECT_EQ(again.Keys("Files"), (std::vector<std::string>{"a", "B", "c"}));
  EXPECT_TRUE(again.EraseSection("FILES"));
  EXPECT_FALSE(again.EraseSection("FILES"));
  EXPECT_EQ(again.Sections(), (std::vector<std::string>{"Setup - Main", "New Section"}));
}

// A list written entry by entry (an uninstall log) goes where single writes put it, also when
// writes to two sections take turns, values are replaced and a key is deleted between them.
TEST(ProfileText, ManyWritesLandWhereOneWouldPutThem) {
  // The blank line matters: new UNINS entries must go before it, not after it or at the end of the
  // file.
  TProfileText t("[UNINS]\r\nC:\\App\\*.*=\r\n\r\n[Folders]\r\nx=\r\n");
  std::string unins = "[UNINS]\nC:\\App\\*.*=\n", folders = "[Folders]\nx=\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string file = "C:\\App\\f" + std::to_string(i) + ".txt";
    t.SetString("UNINS", file, "");
    unins += file + "=\n";
    // True at 999, 1999 and 2999, so the writes switch to the other section three times and back
    // again.
    if (i % 1000 == 999) {
      t.SetString("folders", "F" + std::to_string(i), "1");
      folders += "F" + std::to_string(i) + "=1\n";
    }
  }
  t.SetString("unins", "c:\\app\\F7.TXT", "again");  // the spelling in the file stays
  const std::string f7 = "C:\\App\\f7.txt=\n", f8 = "C:\\App\\f8.txt=\n";
  size_t at = unins.find(f7);
  unins.replace(at, f7.size(), "C:\\App\\f7.txt=again\n");
  ASSERT_TRUE(t.DeleteKey("UNINS", "C:\\App\\f8.txt"));
  unins.erase(unins.find(f8), f8.size());
  t.SetString("UNINS", "last", "1");
  unins += "last=1\n";
  std::string text = t.Text();
  // Carriage returns are dropped so that only the order and content of the lines are compared.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  EXPECT_EQ(text, unins + "\n" + folders);
}

TEST(ProfileText, EmptyAndOddTextIsHarmless) {
  for (const char* text : {"", "\n\n", "[", "]", "=", "[a", "[]\n=x\n", "\x1a\r\n"}) {
    TProfileText t(text);
    std::string v;
    // The results don't matter here, only that odd text and empty names are survived. The write
    // after it must then be found in the new text, even behind an unclosed bracket.
    t.GetString("a", "", v);
    t.Keys("");
    t.SetString("s", "k", "v");
    ASSERT_TRUE(TProfileText(t.Text()).GetString("S", "K", v)) << text;
    EXPECT_EQ(v, "v");
  }
}

}  // namespace
}  // namespace zut

namespace zut {
namespace {

// The programs' own files: UTF-8 with or without the byte-order mark, anything else in the ANSI
// code page (Windows-1252 on this backend); written back as UTF-8 with the mark.
TEST(ConfigFile, ReadsUtf8AndAnsiAndWritesUtf8WithTheMark) {
  // The same bytes are used with and without the mark, so both cases must give the same header.
  const std::string utf8 = "Header=Caf\xC3\xA9 \xCE\x95\xCE\xBB\xD0\x9A\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::string header;
  };
  // In the Windows-1252 case 0xE9 is followed by a blank, which is not valid UTF-8, so the text is
  // read as ANSI: 0xE9 becomes C3 A9 and 0x80 the euro sign, E2 82 AC.
  const Case cases[] = {
      {"UTF-8 with the mark", std::string(kUtf8Bom) + "[Setup - Main]\r\n" + utf8,
       "Caf\xC3\xA9 \xCE\x95\xCE\xBB\xD0\x9A\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"UTF-8 without it", "[Setup - Main]\r\n" + utf8,
       "Caf\xC3\xA9 \xCE\x95\xCE\xBB\xD0\x9A\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"Windows-1252", "[Setup - Main]\r\nHeader=Caf\xE9 \x80\r\n", "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"ASCII", "[Setup - Main]\r\nHeader=Plain\r\n", "Plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryPlatform os;
    os.AddFile("C:\\set\\install.cfg", c.bytes);
    TConfigFile cfg("C:\\set\\install.cfg", os);
    ASSERT_TRUE(cfg.Loaded());
    EXPECT_EQ(cfg.GetString("setup - main", "header"), c.header);
    EXPECT_EQ(cfg.Sections(), std::vector<std::string>{"Setup - Main"});
    cfg.SetString("UNINS", "C:\\\xE6\x97\xA5\\*.*", "");
    ASSERT_TRUE(cfg.Save());
    const std::string saved = os.FileText("C:\\set\\install.cfg");
    // rfind from position 0 is a test for a prefix: the saved file must begin with the mark and
    // hold the header in UTF-8, whatever it was read from.
    EXPECT_EQ(saved.rfind(std::string(kUtf8Bom) + "[Setup - Main]\r\nHeader=" + c.header, 0), 0u);
    // A second object reads the file again, so the non-ASCII key has to survive the save.
    EXPECT_EQ(TConfigFile("C:\\set\\install.cfg", os).Keys("UNINS"),
              std::vector<std::string>{"C:\\\xE6\x97\xA5\\*.*"});
  }
  TMemoryPlatform os;
  TConfigFile missing("C:\\none.cfg", os);
  EXPECT_FALSE(missing.Loaded());
  // The trailing blanks of a default are trimmed too.
  EXPECT_EQ(missing.GetString("S", "K", "default  "), "default");
}

}  // namespace
}  // namespace zut
