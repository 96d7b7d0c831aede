// zutset on single archives, on real host files: exit codes, key option, names kept inside the
// target folder, and test reporting each damaged entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/text.h"
#include "compress/engine_fixtures.h"
#include "platform/posix/posix_platform.h"
#include "tools/zutset/commands.h"

namespace zut::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder on the host and the POSIX platform to run the commands
// on; the folder goes with the fixture.
class Zutset : public ::testing::Test {
 protected:
  Zutset() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/zutset-test.XXXXXX";
    Dir = mkdtemp(pattern);
  }
  ~Zutset() override { fs::remove_all(Dir); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string p = Dir + "/" + name;
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before a command opens the returned path. Writing the same name again replaces the file.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  // Declared before Scope, which is built from it, and therefore destroyed after it.
  TPosixPlatform Host;
  TPlatformScope Scope{Host};
  std::string Dir;
};

// A name that could reach outside is damage for every command, which names it; extract writes
// nothing of such an archive. Names with folders stay below the output folder.
TEST_F(Zutset, UnsafeNamesAreDamageAndNothingIsWritten) {
  // In order: parent folders, a drive, a rooted path, a forward slash, a "." part, a device name
  // and a control character.
  const char* const names[] = {"..\\..\\up.txt", "C:\\abs\\x.txt", "\\root.txt", "d/e.txt",
                               "d\\.\\e.txt",    "nul.txt",        "a\x01b"};
  for (const char* name : names) {
    // The sound entry comes first, so an extraction that checked names only as it reached them
    // would already have written first.txt.
    const std::string arc = Write("a.arc", ArchiveBytes({MakeEntry("first.txt", TextBytes("1")),
                                                         MakeEntry(name, TextBytes("x"))}));
    // Messages show the escaped form: the control character in the last name appears as \x01.
    const std::string shown = PrintableText(name);
    for (const auto run : {tool::RunList, tool::RunTest}) {
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(run({arc}), tool::kExitDamaged) << shown;
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("Unsafe file name \"" + shown + "\""), std::string::npos) << err;
    }
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(tool::RunExtract({arc, Dir + "/out"}), tool::kExitDamaged) << shown;
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unsafe file name \"" + shown + "\""), std::string::npos) << err;
    std::vector<std::string> files;
    // Only regular files count, so an empty output folder would not fail the test; the archive
    // itself must be the one file found.
    for (const auto& e : fs::recursive_directory_iterator(Dir))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), Dir).string());
    EXPECT_EQ(files, std::vector<std::string>{"a.arc"}) << shown;
  }
  const std::string arc =
      Write("good.arc", ArchiveBytes({MakeEntry("d\\e\\f.txt", TextBytes("f"))}));
  ::testing::internal::CaptureStdout();
  // The backslashes stored in the archive become folders of the host: d\e\f.txt lands in
  // out/d/e/f.txt.
  EXPECT_EQ(tool::RunExtract({arc, Dir + "/out"}), tool::kExitOk);
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::is_regular_file(Dir + "/out/d/e/f.txt"));
}

TEST_F(Zutset, ExitCodesAndKeys) {
  // The flag marks the entry as locked and its data is scrambled with key 4660, so testing it
  // needs that key while listing does not.
  auto locked = MakeEntry("locked.bin", NoiseBytes(900, 2));
  locked.Header.LockFlag = 2;
  Scramble(locked.Data, 4660);
  auto bad = MakeEntry("bad.txt", TextBytes("bad"));
  // The data stays intact; only the stored checksum is off by one, which is enough for the entry
  // to count as damaged.
  bad.Header.Checksum += 1;
  std::string good = Write("good.arc", ArchiveBytes({locked}));
  std::string damaged = Write("bad.arc", ArchiveBytes({bad, MakeEntry("ok.txt", TextBytes("ok"))}));
  // 0x1234 is 4660 in hexadecimal, so both spellings give the same key. Bad options, a key without
  // a value or not a number, and a second archive are usage errors, but a missing file reports the
  // damaged code.
  struct {
    tool::TArgs Args;
    int Exit;
  } cases[] = {
      {{good}, tool::kExitOk},  // listing needs no key
      {{"--key", "4660", good}, tool::kExitOk},
      {{"--key", "0x1234", good}, tool::kExitOk},
      {{"--key"}, tool::kExitUsage},
      {{"--key", "twelve", good}, tool::kExitUsage},
      {{"--bogus", good}, tool::kExitUsage},
      {{good, good}, tool::kExitUsage},
      {{Dir + "/missing.arc"}, tool::kExitDamaged},
  };
  for (const auto& c : cases) EXPECT_EQ(tool::RunList(c.Args), c.Exit);
  EXPECT_EQ(tool::RunTest({good}), tool::kExitDamaged);  // no key
  EXPECT_EQ(tool::RunTest({"--key", "4660", good}), tool::kExitOk);
  // A well-formed but wrong key is reported as damage, not as a usage error.
  EXPECT_EQ(tool::RunTest({"--key", "4661", good}), tool::kExitDamaged);
  EXPECT_EQ(tool::RunTest({damaged}), tool::kExitDamaged);
  EXPECT_EQ(tool::RunExtract({damaged, Dir + "/x"}), tool::kExitDamaged);
  EXPECT_EQ(tool::RunTest({Write("garbage.arc", Bytes(100, 0xEE))}), tool::kExitDamaged);
  // Too short for a header and without the signature: not an archive at all.
  EXPECT_EQ(tool::RunTest({Write("short.arc", Bytes(10, 0xEE))}), tool::kExitDamaged);
}

// --json: one object per command, for scripts.
TEST_F(Zutset, JsonForScripts) {
  auto bad = MakeEntry("bad.txt", TextBytes("bad"));
  bad.Header.Checksum += 1;
  const std::string arc =
      Write("a.arc", ArchiveBytes({MakeEntry("ok\\\xE9.txt", TextBytes("ok")), bad}));
  ::testing::internal::CaptureStdout();
  // Listing succeeds although bad.txt has a wrong checksum; the same archive fails under RunTest
  // below.
  EXPECT_EQ(tool::RunList({"--json", arc}), tool::kExitOk);
  std::string out = ::testing::internal::GetCapturedStdout();
  // rfind with position 0 can match only at the very start, so this checks how the output begins.
  EXPECT_EQ(
      out.rfind("{\"kind\":\"archive\",\"path\":\"" + arc + "\",\"ok\":true,\"entries\":[{", 0), 0u)
      << out;
  // Backslashes escaped, bytes above 127 as Latin-1 in UTF-8.
  EXPECT_NE(out.find("{\"name\":\"ok\\\\\xC3\xA9.txt\",\"size\":2,"), std::string::npos) << out;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(tool::RunTest({"--json", arc}), tool::kExitDamaged);
  out = ::testing::internal::GetCapturedStdout();
  // The failing entry is counted in both numbers: 2 tested, 1 of them failed.
  EXPECT_NE(out.find("\"ok\":false,\"tested\":2,\"failed\":1,"), std::string::npos) << out;
  EXPECT_NE(out.find("{\"name\":\"bad.txt\",\"ok\":false,\"error\":\"Bad checksum"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace zut::test
