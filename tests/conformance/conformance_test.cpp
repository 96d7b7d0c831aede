// Contract tests of the platform interface. Where backends disagree, Windows (here: Wine) is right.
#include "conformance/conformance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/text.h"

namespace zut {
namespace {

// Each test gets its own fixture object, and SetUp gives it a new backend with an empty scratch
// folder, so tests can reuse file names and run in any order. Streams are locals of the test body
// or of a helper, so they are closed before B goes and its backend clears up.
class Conformance : public ::testing::Test {
 protected:
  void SetUp() override { B = MakeConformanceBackend(); }
  TPlatform& P() { return B->Backend(); }
  std::string Path(const std::string& name) { return B->Root + "\\" + name; }

  std::unique_ptr<TFileStream> Open(const std::string& path, TFileAccess a, TFileShare s,
                                    TFileDisposition d = TFileDisposition::fdOpenExisting) {
    return P().OpenFile(path, a, s, d);
  }
  // Replaces the whole file. The stream closes when the helper returns, so the exclusive handle
  // does not block the next open. A failed ASSERT leaves only this helper: the failure is
  // recorded, but the calling test goes on.
  void Write(const std::string& path, const std::string& bytes) {
    auto s =
        Open(path, TFileAccess::faWrite, TFileShare::fsExclusive, TFileDisposition::fdCreateAlways);
    ASSERT_TRUE(s) << path;
    ASSERT_EQ(s->Write(bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
  }
  // Any refused open gives "<missing>", so a comparison with the expected content fails instead of
  // the test crashing on a null stream. An empty file returns "" without a Read call.
  std::string Read(const std::string& path) {
    auto s = Open(path, TFileAccess::faRead, TFileShare::fsDenyWrite);
    if (!s) return "<missing>";
    std::string r(static_cast<size_t>(s->Size()), '\0');
    if (!r.empty()) {
      EXPECT_EQ(s->Read(r.data(), static_cast<int32_t>(r.size())), int32_t(r.size()));
    }
    return r;
  }
  // A set drops the order of the search and hides repeated names; a test that cares about either
  // must look at the vector itself.
  std::set<std::string> Names(const std::vector<TFindData>& found) {
    std::set<std::string> r;
    for (const auto& f : found) r.insert(f.Name);
    return r;
  }

  std::unique_ptr<TConformanceBackend> B;
};

TEST_F(Conformance, AttributesOfFilesFoldersAndMissingPaths) {
  Write(Path("file.txt"), "12345");
  ASSERT_TRUE(P().CreateDir(Path("dir")));
  EXPECT_EQ(P().GetFileAttributes(Path("missing")), faInvalid);
  EXPECT_EQ(P().GetFileAttributes(Path("missing\\deeper")), faInvalid);
  // A trailing backslash asks for a folder: after a file's name it makes the path invalid, after a
  // folder's name it is accepted. Letter case does not count in either.
  EXPECT_EQ(P().GetFileAttributes(Path("file.txt\\")), faInvalid);
  EXPECT_NE(P().GetFileAttributes(Path("dir")) & faDirectory, 0u);
  EXPECT_NE(P().GetFileAttributes(Path("DIR\\")) & faDirectory, 0u);
  uint32_t a = P().GetFileAttributes(Path("FILE.TXT"));
  EXPECT_NE(a, faInvalid);
  EXPECT_EQ(a & (faDirectory | faReadOnly), 0u);
  EXPECT_TRUE(P().FileExists(Path("file.txt")));
  EXPECT_FALSE(P().FileExists(Path("dir")));
  EXPECT_TRUE(P().DirectoryExists(Path("dir")));
  EXPECT_FALSE(P().DirectoryExists(Path("missing")));
  EXPECT_EQ(P().GetFileSize(Path("file.txt")), 5);
  // A folder and a missing path both give -1, which keeps them apart from an empty file of size 0.
  EXPECT_EQ(P().GetFileSize(Path("dir")), -1);
  EXPECT_EQ(P().GetFileSize(Path("missing")), -1);

  ASSERT_TRUE(P().SetFileAttributes(Path("file.txt"), faReadOnly));
  EXPECT_NE(P().GetFileAttributes(Path("file.txt")) & faReadOnly, 0u);
  // Setting attributes replaces the whole set. Read-only goes because the new value does not
  // contain it, without a call to clear it.
  ASSERT_TRUE(P().SetFileAttributes(Path("file.txt"), faArchive));
  EXPECT_EQ(P().GetFileAttributes(Path("file.txt")) & faReadOnly, 0u);
  EXPECT_FALSE(P().SetFileAttributes(Path("missing"), faArchive));
}

TEST_F(Conformance, CreateTruncatesAndOpenExistingNeedsAFile) {
  Write(Path("f.bin"), "0123456789");
  {
    auto s = Open(Path("f.bin"), TFileAccess::faReadWrite, TFileShare::fsExclusive);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Size(), 10);
    // Position 4 is the fifth byte. Writing "ab" there replaces "45" and leaves the size at 10, so
    // one byte before the end is position 9, the digit '9'. The read after it starts at the end
    // and returns 0, which is no error.
    EXPECT_EQ(s->Seek(4, TSeekOrigin::soBeginning), 4);
    EXPECT_EQ(s->Write("ab", 2), 2);
    EXPECT_EQ(s->Seek(-1, TSeekOrigin::soEnd), 9);
    char c = 0;
    EXPECT_EQ(s->Read(&c, 1), 1);
    EXPECT_EQ(c, '9');
    EXPECT_EQ(s->Read(&c, 1), 0);
  }
  EXPECT_EQ(Read(Path("f.bin")), "0123ab6789");
  // Two bytes over ten: without the truncation of fdCreateAlways the file would read "xy23ab6789".
  Write(Path("f.bin"), "xy");
  EXPECT_EQ(Read(Path("f.bin")), "xy");
  // A failed open for an existing file must not leave an empty one behind, hence the FileExists
  // check after it.
  EXPECT_FALSE(Open(Path("none.bin"), TFileAccess::faRead, TFileShare::fsDenyNone));
  EXPECT_FALSE(P().FileExists(Path("none.bin")));
  ASSERT_TRUE(P().CreateDir(Path("dir")));
  EXPECT_FALSE(Open(Path("dir"), TFileAccess::faRead, TFileShare::fsDenyNone));
  EXPECT_FALSE(Open(Path("dir"), TFileAccess::faWrite, TFileShare::fsExclusive,
                    TFileDisposition::fdCreateAlways));
  // Creating a file does not create the folders above it.
  EXPECT_FALSE(Open(Path("nodir\\f.bin"), TFileAccess::faWrite, TFileShare::fsExclusive,
                    TFileDisposition::fdCreateAlways));
  auto w = Open(Path("wo.bin"), TFileAccess::faWrite, TFileShare::fsExclusive,
                TFileDisposition::fdCreateAlways);
  ASSERT_TRUE(w);
  char c;
  // Reading through a handle opened only for writing is an error, -1, not the 0 that marks the end
  // of a file.
  EXPECT_EQ(w->Read(&c, 1), -1);
}

TEST_F(Conformance, SharingDecidesWhatASecondOpenGets) {
  using A = TFileAccess;
  using S = TFileShare;
  // The check runs both ways: the second access must be allowed by the first share, and the first
  // access by the second share. In the sixth case the writer denies nothing, yet a reader that
  // denies writing is refused because a writer is already there. In the last case the first handle
  // writes too, but the second denies nothing and only reads, so both fit.
  struct {
    A FirstAccess;
    S FirstShare;
    A SecondAccess;
    S SecondShare;
    bool Opens;
  } cases[] = {
      {A::faRead, S::fsDenyWrite, A::faRead, S::fsDenyWrite, true},
      {A::faRead, S::fsDenyWrite, A::faRead, S::fsDenyNone, true},
      {A::faRead, S::fsDenyWrite, A::faWrite, S::fsDenyNone, false},
      {A::faRead, S::fsDenyWrite, A::faRead, S::fsExclusive, false},
      {A::faRead, S::fsDenyNone, A::faWrite, S::fsDenyNone, true},
      {A::faWrite, S::fsDenyNone, A::faRead, S::fsDenyWrite, false},
      {A::faWrite, S::fsDenyNone, A::faReadWrite, S::fsDenyNone, true},
      {A::faWrite, S::fsExclusive, A::faRead, S::fsDenyNone, false},
      {A::faReadWrite, S::fsDenyWrite, A::faRead, S::fsDenyNone, true},
  };
  Write(Path("shared.bin"), "data");
  for (const auto& c : cases) {
    auto first = Open(Path("shared.bin"), c.FirstAccess, c.FirstShare);
    ASSERT_TRUE(first);
    // The other spelling must reach the same file, or the sharing rules could be got round by
    // changing case. Both handles close at the end of the round, so no case sees those of the one
    // before.
    auto second = Open(Path("SHARED.BIN"), c.SecondAccess, c.SecondShare);
    EXPECT_EQ(second != nullptr, c.Opens)
        << int(c.FirstAccess) << "/" << int(c.FirstShare) << " then " << int(c.SecondAccess) << "/"
        << int(c.SecondShare);
  }
  {
    // Neither a replacement nor a delete gets past an open handle.
    auto reader = Open(Path("shared.bin"), A::faRead, S::fsDenyWrite);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(
        Open(Path("shared.bin"), A::faWrite, S::fsExclusive, TFileDisposition::fdCreateAlways));
    EXPECT_FALSE(P().DeleteFile(Path("shared.bin")));
  }
  // The refused fdCreateAlways must fail before it truncates: the content is still whole once the
  // reader has closed. The delete then succeeds because no handle is left.
  EXPECT_EQ(Read(Path("shared.bin")), "data");
  EXPECT_TRUE(P().DeleteFile(Path("shared.bin")));
}

TEST_F(Conformance, ReadOnlyFilesRefuseWritingAndDeleting) {
  Write(Path("ro.txt"), "keep");
  ASSERT_TRUE(P().SetFileAttributes(Path("ro.txt"), faReadOnly));
  EXPECT_FALSE(Open(Path("ro.txt"), TFileAccess::faWrite, TFileShare::fsExclusive));
  EXPECT_FALSE(Open(Path("ro.txt"), TFileAccess::faReadWrite, TFileShare::fsDenyNone));
  // The refusal has to come before the truncation here too, which the later Read of "keep"
  // confirms. Reading stays allowed throughout.
  EXPECT_FALSE(Open(Path("ro.txt"), TFileAccess::faWrite, TFileShare::fsExclusive,
                    TFileDisposition::fdCreateAlways));
  EXPECT_FALSE(P().DeleteFile(Path("ro.txt")));
  EXPECT_EQ(Read(Path("ro.txt")), "keep");
  // Once read-only is cleared the same delete works, so the attribute alone was the obstacle. The
  // second delete finds no file and reports false.
  ASSERT_TRUE(P().SetFileAttributes(Path("ro.txt"), faArchive));
  EXPECT_TRUE(P().DeleteFile(Path("ro.txt")));
  EXPECT_FALSE(P().DeleteFile(Path("ro.txt")));
}

TEST_F(Conformance, FoldersAreCreatedAndRemovedOnlyWhenEmpty) {
  EXPECT_TRUE(P().CreateDir(Path("a")));
  // False for a folder that already exists lets a caller tell one it made from one it found.
  EXPECT_FALSE(P().CreateDir(Path("a")));
  EXPECT_FALSE(P().CreateDir(Path("x\\y")));  // no parent
  EXPECT_TRUE(P().CreateDir(Path("A\\b")));
  Write(Path("a\\b\\f"), "1");
  EXPECT_FALSE(P().RemoveDir(Path("a")));
  EXPECT_FALSE(P().RemoveDir(Path("a\\b")));
  // The two removals are not interchangeable: RemoveDir refuses a file, and DeleteFile refuses a
  // folder. The tree has to be taken down from the inside, f, then b, then a.
  EXPECT_FALSE(P().RemoveDir(Path("a\\b\\f")));
  EXPECT_FALSE(P().DeleteFile(Path("a\\b")));
  EXPECT_TRUE(P().DeleteFile(Path("a\\b\\f")));
  EXPECT_TRUE(P().RemoveDir(Path("a\\B")));
  EXPECT_TRUE(P().RemoveDir(Path("a")));
  EXPECT_FALSE(P().RemoveDir(Path("a")));
  EXPECT_EQ(P().GetFileAttributes(Path("a")), faInvalid);
}

// A protected folder is made only where nothing of its name stands, whatever stands there; the
// lists can be set again on what exists (Windows keeps them; only Windows enforces them).
TEST_F(Conformance, ProtectedFoldersAreMadeOnlyWhereNothingStands) {
  const std::pair<const char*, TProtection> forms[] = {{"private", TProtection::prPrivate},
                                                       {"pf", TProtection::prProgramFiles},
                                                       {"inherited", TProtection::prInherited}};
  for (const auto& [name, protection] : forms) {
    const std::string folder = Path(name);
    EXPECT_TRUE(P().CreateProtectedDir(folder, protection)) << folder;
    EXPECT_TRUE(P().DirectoryExists(folder));
    EXPECT_FALSE(P().CreateProtectedDir(folder, protection));
    // Whatever the protection, the account that made the folder must still be able to create and
    // read files in it.
    Write(folder + "\\inside", "1");
    EXPECT_EQ(Read(folder + "\\inside"), "1");
    EXPECT_TRUE(P().SetProtection(folder + "\\inside", TProtection::prInherited));
    // Protecting a folder that has content must neither fail nor cut off the file inside, so the
    // file is read once more afterwards.
    EXPECT_TRUE(P().SetProtection(folder, protection));
    EXPECT_EQ(Read(folder + "\\inside"), "1");
  }
  Write(Path("file"), "2");
  // A file of that name blocks the folder just as a folder would, and stays as it was. A missing
  // parent is not made, and SetProtection does not create what it cannot find.
  EXPECT_FALSE(P().CreateProtectedDir(Path("file"), TProtection::prPrivate));
  EXPECT_EQ(Read(Path("file")), "2");
  EXPECT_FALSE(P().CreateProtectedDir(Path("none\\sub"), TProtection::prPrivate));
  EXPECT_FALSE(P().SetProtection(Path("none"), TProtection::prPrivate));
}

TEST_F(Conformance, ThePrivateTemporaryFolderAndTheGenerator) {
  const std::string temp = P().GetPrivateTempDir();
  EXPECT_TRUE(P().DirectoryExists(temp)) << temp;
  // Callers append "\\" and a name, so the path must not end in a backslash. Only a drive root
  // such as "C:\\", three characters long, may keep its own.
  EXPECT_TRUE(temp.size() <= 3 || temp.back() != '\\') << temp;
  uint8_t a[16] = {}, b[16] = {};
  ASSERT_TRUE(P().RandomBytes(a, sizeof a));
  ASSERT_TRUE(P().RandomBytes(b, sizeof b));
  // Both buffers start as zeros, so a generator that reports success without writing anything
  // fails here. Two real draws of 16 bytes agree with a chance of 1 in 2^128. A request for no
  // bytes counts as success.
  EXPECT_FALSE(std::equal(a, a + sizeof a, b));
  EXPECT_TRUE(P().RandomBytes(a, 0));
}

TEST_F(Conformance, RenameMovesAndNeverReplaces) {
  Write(Path("one"), "1");
  Write(Path("two"), "2");
  ASSERT_TRUE(P().CreateDir(Path("sub")));
  // The target exists, so the call fails and "one" stays where it is, ready for the move into the
  // subfolder. That move takes the file out of its old place, which is why the next rename of
  // "one" has no source.
  EXPECT_FALSE(P().RenameFile(Path("one"), Path("two")));
  EXPECT_TRUE(P().RenameFile(Path("one"), Path("sub\\three")));
  EXPECT_EQ(Read(Path("sub\\three")), "1");
  EXPECT_FALSE(P().FileExists(Path("one")));
  EXPECT_FALSE(P().RenameFile(Path("one"), Path("four")));
  // Leaves the test as passed, not skipped, where folders cannot be renamed. Checks that concern
  // files belong above this line.
  if (!B->RenamesFolders) return;
  EXPECT_TRUE(P().RenameFile(Path("sub"), Path("moved")));
  EXPECT_EQ(Read(Path("moved\\three")), "1");
}

TEST_F(Conformance, FindFilesMatchesWildcardsAndFiltersByAttributes) {
  Write(Path("a.txt"), "aa");
  Write(Path("b.dat"), "b");
  Write(Path("long name.text"), "");
  Write(Path("noext"), "");
  ASSERT_TRUE(P().CreateDir(Path("sub")));
  // FindFiles returns the raw listing, "." and ".." included. "*.*" also matches names without a
  // dot, and "noext.*" matches "noext", because the dot before a star may stand for no extension.
  // "*.TXT" ignores case but needs the whole extension, so "long name.text" does not match.
  struct {
    const char* Pattern;
    std::set<std::string> Names;
  } cases[] = {
      {"*", {".", "..", "a.txt", "b.dat", "long name.text", "noext", "sub"}},
      {"*.*", {".", "..", "a.txt", "b.dat", "long name.text", "noext", "sub"}},
      {"*.TXT", {"a.txt"}},
      {"?.dat", {"b.dat"}},
      {"A.*", {"a.txt"}},
      {"noext.*", {"noext"}},
      {"long*", {"long name.text"}},
      {"none*", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Names(P().FindFiles(Path(c.Pattern))), c.Names) << c.Pattern;
  // A missing folder gives an empty list, the same as a pattern that matches nothing.
  EXPECT_TRUE(P().FindFiles(Path("nodir\\*.*")).empty());

  // Without faDirectory in the mask, "sub" and the two dot entries are left out. The mask says
  // what may appear, not what must: none of these files is read-only, and they are still found.
  auto files = P().FindMatching(Path("*.*"), faReadOnly | faArchive);
  EXPECT_EQ(Names(files), (std::set<std::string>{"a.txt", "b.dat", "long name.text", "noext"}));
  for (const auto& f : files)
    if (f.Name == "a.txt") {
      EXPECT_EQ(f.Size, 2);
    }
  auto all = P().FindMatching(Path("*.*"), faAnyFile);
  // Four files, "sub", "." and "..". The count also catches an entry listed twice, which Names
  // would hide.
  EXPECT_EQ(all.size(), 7u);
  for (const auto& f : all)
    EXPECT_EQ((f.Attributes & faDirectory) != 0, f.Name == "sub" || f.Name[0] == '.') << f.Name;
}

// The packed value holds, from the top, year since 1980, month, day, hour, minute and half the
// seconds. For the first date that is 21, 2, 3, 4, 5 and 3, the last standing for 6 seconds; 29 in
// the second stands for 58. An odd second has no form here, so both dates use even ones.
TEST_F(Conformance, FileDatesRoundTripAsDosDates) {
  // 2001-02-03 04:05:06 and 1999-12-31 23:59:58, local time, two-second steps.
  for (int32_t dos :
       {int32_t((21 << 25) | (2 << 21) | (3 << 16) | (4 << 11) | (5 << 5) | 3),
        int32_t((19 << 25) | (12 << 21) | (31 << 16) | (23 << 11) | (59 << 5) | 29)}) {
    {
      auto s = Open(Path("dated"), TFileAccess::faWrite, TFileShare::fsExclusive,
                    TFileDisposition::fdCreateAlways);
      ASSERT_TRUE(s);
      s->Write("x", 1);
      // The date is set after the write and must survive the close. It is read through a new
      // handle, so a value kept only in the stream would not pass. The second round sets an
      // earlier date than the first, which must work as well.
      EXPECT_TRUE(s->SetDosDateTime(dos));
    }
    auto r = Open(Path("dated"), TFileAccess::faRead, TFileShare::fsDenyWrite);
    ASSERT_TRUE(r);
    int32_t back = 0;
    ASSERT_TRUE(r->GetDosDateTime(back));
    EXPECT_EQ(back, dos);
  }
}

TEST_F(Conformance, WrittenNowGivesTheFileThePresentTime) {
  // The year field is 5, for 1985, so a date left unchanged compares far below the present one.
  const int32_t old = (5 << 25) | (3 << 21) | (4 << 16);  // 1985-03-04
  int32_t fresh = 0, back = 0;
  {
    auto s = Open(Path("fresh"), TFileAccess::faWrite, TFileShare::fsExclusive,
                  TFileDisposition::fdCreateAlways);
    ASSERT_TRUE(s);
    s->Write("x", 1);
  }
  {
    auto s = Open(Path("fresh"), TFileAccess::faRead, TFileShare::fsDenyWrite);
    ASSERT_TRUE(s && s->GetDosDateTime(fresh));
  }
  {
    auto s = Open(Path("dated"), TFileAccess::faWrite, TFileShare::fsExclusive,
                  TFileDisposition::fdCreateAlways);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->SetDosDateTime(old));
  }
  {
    // The file is opened without truncation and no byte is written, so only SetWrittenNow can move
    // its date away from 1985.
    auto s = Open(Path("dated"), TFileAccess::faWrite, TFileShare::fsExclusive);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->SetWrittenNow());
  }
  auto r = Open(Path("dated"), TFileAccess::faRead, TFileShare::fsDenyWrite);
  ASSERT_TRUE(r && r->GetDosDateTime(back));
  // The year sits in the highest bits and the seconds in the lowest, so comparing the numbers
  // compares the times. "fresh" was taken first, and equality is allowed because both may fall
  // into the same two-second step.
  EXPECT_GE(back, fresh);  // the date a write gives, not the one set before
}

TEST_F(Conformance, CurrentFolderAndFreeSpace) {
  // On Windows the current folder belongs to the whole process, and a folder in use as such cannot
  // be removed. It is put back further down so that the scratch folder can go and later tests
  // start where this one did.
  std::string before = P().GetCurrentDir();
  ASSERT_TRUE(P().SetCurrentDir(B->Root));
  EXPECT_TRUE(SameText(P().GetCurrentDir(), B->Root)) << P().GetCurrentDir();
  EXPECT_TRUE(SameText(P().ExpandFileName("x.txt"), Path("x.txt")));
  // Expansion works on the text alone: neither "a" nor "b" exists. "a\\.." cancels out and "."
  // drops away, which leaves "b\\c" below the current folder. A trailing backslash is kept.
  EXPECT_TRUE(SameText(P().ExpandFileName("a\\..\\b\\.\\c"), Path("b\\c")));
  EXPECT_TRUE(SameText(P().ExpandFileName("dir\\"), Path("dir\\")));
  EXPECT_GT(P().DiskFree(0), 0);
  // Drive numbers count from 1 for A, so 25 is Y. An unknown drive or folder gives -1, distinct
  // from a full disk with 0 bytes free.
  EXPECT_EQ(P().DiskFree(25), -1);  // Y: exists nowhere here
  EXPECT_GT(P().FolderFree(B->Root), 0);
  EXPECT_EQ(P().FolderFree(Path("missing")), -1);
  EXPECT_FALSE(P().SetCurrentDir(Path("missing")));
  EXPECT_TRUE(P().SetCurrentDir(before));
  std::string win = P().GetWindowsDir();
  EXPECT_FALSE(win.empty());
  EXPECT_TRUE(P().DirectoryExists(win)) << win;
  // Drives, where the backend has them: the Windows folder's drive is among them, in order.
  const std::string drives = P().GetDriveLetters();
  // An empty list means the backend has no drives, and the checks are left out. The letters are
  // upper case, so the first character of the Windows folder is raised before the search.
  if (!drives.empty()) {
    EXPECT_NE(drives.find(UpCaseChar(win[0])), std::string::npos) << drives;
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end())) << drives;
  }
}

// Holds blanks around a name and its value, a quoted value, an empty value, and names repeated in
// another case with different values, so that a lookup taking the wrong line is seen.
constexpr const char* kProfile =
    "[Setup - Main]\r\n"
    "  Install Dir  =  C:\\Prog  \r\n"
    "Header=\"Quoted Text\"\r\n"
    "install dir=the second one\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Files]\r\n"
    "one=1\r\n"
    "two=2\r\n"
    "ONE=3\r\n"
    "three=3\r\n";

TEST_F(Conformance, ProfileReadingFollowsTheWindowsRules) {
  std::string ini = Path("install.cfg");
  Write(ini, kProfile);
  // Blanks around names and values are trimmed and one pair of quotes is removed. Names ignore
  // case, and the first of two equal names wins: "One" gives 1, not the 3 of the later "ONE".
  // "Empty" gives "", not the default, because the key is there.
  struct {
    const char *Section, *Key, *Value;
  } cases[] = {
      {"Setup - Main", "Install Dir", "C:\\Prog"},
      {"SETUP - MAIN", "INSTALL DIR", "C:\\Prog"},
      {"Setup - Main", "Header", "Quoted Text"},
      {"Setup - Main", "Empty", ""},
      {"Setup - Main", "Missing", "dflt"},
      {"Missing", "Install Dir", "dflt"},
      {"files", "One", "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(P().GetProfileString(ini, c.Section, c.Key, "dflt"), c.Value) << c.Key;
  EXPECT_EQ(P().GetProfileString(Path("none.ini"), "a", "b", "dflt"), "dflt");
  // The limit counts characters of the result without a terminator: 4 of "C:\\Prog" are "C:\\P".
  EXPECT_EQ(P().GetProfileString(ini, "Setup - Main", "Install Dir", "", 4), "C:\\P");
  // A repeated name is listed once, at its first place and in its first spelling, so "ONE" does
  // not appear.
  EXPECT_EQ(P().GetProfileKeys(ini, "Files"), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(P().GetProfileKeys(ini, "Missing").empty());
  EXPECT_TRUE(P().GetProfileKeys(Path("none.ini"), "Files").empty());
  EXPECT_EQ(P().GetProfileSections(ini), (std::vector<std::string>{"Setup - Main", "Files"}));
}

TEST_F(Conformance, ProfileOddLinesReadAsWindowsReadsThem) {
  std::string ini = Path("odd.ini");
  Write(ini,
        "loose=before any section\r\n"
        "[ Spaced ]\r\n"
        "; a comment\r\n"
        "NoEquals\r\n"
        "single='quoted'\r\n"
        "mixed=\"a'\r\n"
        "inner=a \"b\" c\r\n"
        "  =nameless\r\n"
        "[Empty]\r\n"
        "[Spaced]\r\n"
        "late=second section of the same name\r\n");
  EXPECT_EQ(P().GetProfileString(ini, "Spaced", "single", "-"), "quoted");
  // Quotes go only as a matching pair around the whole value. A double quote closed by a single
  // one stays, and so do quotes inside the text.
  EXPECT_EQ(P().GetProfileString(ini, "Spaced", "mixed", "-"), "\"a'");
  EXPECT_EQ(P().GetProfileString(ini, "Spaced", "inner", "-"), "a \"b\" c");
  // A line without "=" counts as no key: the lookup gives the default, and the key list below
  // leaves it out.
  EXPECT_EQ(P().GetProfileString(ini, "Spaced", "NoEquals", "-"), "-");
  // "[ Spaced ]" is trimmed to the same name as the later "[Spaced]", and a lookup stays in the
  // first section of a name. "late" stands in the second and is not found.
  EXPECT_EQ(P().GetProfileString(ini, "Spaced", "late", "-"), "-");
  // The comment, the line without "=" and the value without a name are all left out, and keys of
  // the second section are not added.
  EXPECT_EQ(P().GetProfileKeys(ini, "Spaced"),
            (std::vector<std::string>{"single", "mixed", "inner"}));
  EXPECT_TRUE(P().GetProfileKeys(ini, "Empty").empty());
  EXPECT_EQ(P().GetProfileSections(ini), (std::vector<std::string>{"Spaced", "Empty"}));
}

TEST_F(Conformance, ProfileValuesAreCutAndLongKeyListsComplete) {
  std::string ini = Path("big.ini");
  std::string text = "[Long]\r\nValue=" + std::string(1500, 'v') + "\r\n[Many]\r\n";
  std::vector<std::string> keys;
  for (int i = 0; i < 1200; ++i) {
    // Starting at 100000 keeps each name at 15 characters. With one terminator each, 1200 names
    // take 19200 bytes, so a backend that reads them into a small fixed buffer would lose the
    // tail.
    keys.push_back("KeyNumber" + std::to_string(100000 + i));
    text += keys.back() + "=x\r\n";
  }
  Write(ini, text);
  // Without a limit argument a value is cut at 1023 characters. The same value with a limit of
  // 2000 comes back whole, so the cut belongs to the read and not to the file.
  EXPECT_EQ(P().GetProfileString(ini, "Long", "Value", ""), std::string(1023, 'v'));
  EXPECT_EQ(P().GetProfileString(ini, "Long", "Value", "", 2000), std::string(1500, 'v'));
  EXPECT_EQ(P().GetProfileKeys(ini, "Many"), keys);  // about 20000 bytes of names
}

TEST_F(Conformance, ProfileWritingCreatesReplacesAndRemoves) {
  std::string ini = Path("out.ini");
  ASSERT_TRUE(P().WriteProfileString(ini, "First", "a", "1"));
  ASSERT_TRUE(P().WriteProfileString(ini, "First", "b", "2"));
  ASSERT_TRUE(P().WriteProfileString(ini, "Second", "c", "3"));
  // The other spelling finds the existing section and key and replaces the value in place. The
  // lists afterwards still show "First" and "a" as first written, with no second entry.
  ASSERT_TRUE(P().WriteProfileString(ini, "FIRST", "A", "one"));
  EXPECT_EQ(P().GetProfileString(ini, "first", "a", ""), "one");
  EXPECT_EQ(P().GetProfileKeys(ini, "First"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(P().GetProfileSections(ini), (std::vector<std::string>{"First", "Second"}));
  EXPECT_TRUE(P().DeleteProfileKey(ini, "First", "b"));
  EXPECT_EQ(P().GetProfileKeys(ini, "First"), (std::vector<std::string>{"a"}));
  // Erasing takes the heading along with the remaining key, and leaves the other section
  // untouched.
  EXPECT_TRUE(P().EraseProfileSection(ini, "first"));
  EXPECT_EQ(P().GetProfileSections(ini), (std::vector<std::string>{"Second"}));
  EXPECT_EQ(P().GetProfileString(ini, "Second", "c", ""), "3");
  // A missing file is created, as the first write above relies on, but a missing folder is not.
  EXPECT_FALSE(P().WriteProfileString(Path("nodir\\x.ini"), "s", "k", "v"));
}

TEST_F(Conformance, RegistryKeysAndStringValues) {
  if (!B->HasRegistry) GTEST_SKIP() << "no registry on this backend";
  const std::string key = "Software\\ZutConformance\\Keys";
  // The registry is not part of the scratch folder. On Windows a key left by an interrupted run is
  // still there and fails this line, so the deletes at the end of the test matter.
  EXPECT_FALSE(P().RegKeyExists(TRegRoot::rrCurrentUser, key));
  // The key's parent is created along with it where it is missing; the end of the test deletes
  // both, one at a time.
  ASSERT_TRUE(P().RegCreateKey(TRegRoot::rrCurrentUser, key));
  EXPECT_TRUE(P().RegKeyExists(TRegRoot::rrCurrentUser, "SOFTWARE\\zutconformance\\keys"));
  ASSERT_TRUE(P().RegSetString(TRegRoot::rrCurrentUser, key, "DisplayName", "Zut App"));
  ASSERT_TRUE(P().RegSetString(TRegRoot::rrCurrentUser, key, "DisplayName", "Zut App 2"));
  ASSERT_TRUE(P().RegSetString(TRegRoot::rrCurrentUser, key, "Empty", ""));
  std::string v;
  ASSERT_TRUE(P().RegGetString(TRegRoot::rrCurrentUser, key, "displayname", v));
  EXPECT_EQ(v, "Zut App 2");
  ASSERT_TRUE(P().RegGetString(TRegRoot::rrCurrentUser, key, "Empty", v));
  EXPECT_EQ(v, "");
  // A missing value and a missing key both report false, so the text alone cannot be taken for a
  // result: an existing empty value above also gives "", but with true.
  EXPECT_FALSE(P().RegGetString(TRegRoot::rrCurrentUser, key, "Missing", v));
  EXPECT_FALSE(P().RegGetString(TRegRoot::rrCurrentUser, key + "\\None", "DisplayName", v));
  EXPECT_TRUE(P().RegDeleteValue(TRegRoot::rrCurrentUser, key, "empty"));
  EXPECT_FALSE(P().RegGetString(TRegRoot::rrCurrentUser, key, "Empty", v));
  EXPECT_FALSE(P().RegDeleteValue(TRegRoot::rrCurrentUser, key, "Empty"));
  EXPECT_FALSE(P().RegDeleteValue(TRegRoot::rrCurrentUser, key + "\\None", "Empty"));
  // Numbers, and the two kinds kept apart.
  uint32_t n = 0;
  // The four bytes differ, so a wrong byte order would show in the number read back.
  ASSERT_TRUE(P().RegSetDword(TRegRoot::rrCurrentUser, key, "EstimatedSize", 0x12345678u));
  ASSERT_TRUE(P().RegGetDword(TRegRoot::rrCurrentUser, key, "estimatedsize", n));
  EXPECT_EQ(n, 0x12345678u);
  EXPECT_FALSE(P().RegGetString(TRegRoot::rrCurrentUser, key, "EstimatedSize", v));
  EXPECT_FALSE(P().RegGetDword(TRegRoot::rrCurrentUser, key, "DisplayName", n));
  // Writing a number over a text of the same name changes its kind too: the text read that worked
  // before now fails.
  ASSERT_TRUE(P().RegSetDword(TRegRoot::rrCurrentUser, key, "DisplayName", 1));
  EXPECT_FALSE(P().RegGetString(TRegRoot::rrCurrentUser, key, "DisplayName", v));
  ASSERT_TRUE(P().RegGetDword(TRegRoot::rrCurrentUser, key, "DisplayName", n));
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(P().RegDeleteValue(TRegRoot::rrCurrentUser, key, "displayname"));
  EXPECT_FALSE(P().RegGetDword(TRegRoot::rrCurrentUser, key, "DisplayName", n));
  // A key with subkeys stays.
  EXPECT_FALSE(P().RegDeleteKey(TRegRoot::rrCurrentUser, "Software\\ZutConformance"));
  // Deepest key first, since the parent can go only once it is empty. A second delete of the same
  // key reports false.
  EXPECT_TRUE(P().RegDeleteKey(TRegRoot::rrCurrentUser, key));
  EXPECT_FALSE(P().RegKeyExists(TRegRoot::rrCurrentUser, key));
  EXPECT_TRUE(P().RegDeleteKey(TRegRoot::rrCurrentUser, "Software\\ZutConformance"));
  EXPECT_FALSE(P().RegDeleteKey(TRegRoot::rrCurrentUser, "Software\\ZutConformance"));
}

// A key an administrator makes below HKEY_LOCAL_MACHINE is the administrators' alone (what the
// installation journal relies on); a missing key is no one's.
TEST_F(Conformance, RegistryKeysOfTheMachineAreTheAdministratorsAlone) {
  if (!B->HasRegistry) GTEST_SKIP() << "no registry on this backend";
  const std::string key = "Software\\ZutConformance\\Admin";
  // Needs an account that may write below HKEY_LOCAL_MACHINE; without that right the test fails
  // here, it is not skipped.
  ASSERT_TRUE(P().RegCreateKey(TRegRoot::rrLocalMachine, key));
  EXPECT_TRUE(P().RegKeyAdminOnly(TRegRoot::rrLocalMachine, key));
  EXPECT_FALSE(P().RegKeyAdminOnly(TRegRoot::rrLocalMachine, key + "\\Missing"));
  EXPECT_TRUE(P().RegDeleteKey(TRegRoot::rrLocalMachine, key));
  EXPECT_TRUE(P().RegDeleteKey(TRegRoot::rrLocalMachine, "Software\\ZutConformance"));
  EXPECT_FALSE(P().RegKeyAdminOnly(TRegRoot::rrLocalMachine, key));
}

TEST_F(Conformance, ShellLinksAreWrittenAndReadBack) {
  if (!B->HasShellLinks) GTEST_SKIP() << "no shell links on this backend";
  Write(Path("app.exe"), "MZ");
  Write(Path("app.ico"), "");
  // What the shortcut component sets: target, working folder and icon.
  TShellLink link;
  link.Path = Path("app.exe");
  // The trailing backslash is part of what must come back: the comparison further down ignores
  // letter case but not this character.
  link.WorkingDirectory = B->Root + "\\";
  link.IconLocation = Path("app.ico");
  // Everything else a link can hold.
  TShellLink full = link;
  full.Arguments = "-x \"two words\"";
  full.Description = "The App";
  full.IconLocation = Path("app.exe");
  full.IconIndex = 2;
  // The show command is left out: Wine does not keep it, and no caller sets one.
  for (const TShellLink& l : {link, full}) {
    // The description names the round in a failure message. It is empty for the first link and
    // "The App" for the full one.
    SCOPED_TRACE(l.Description);
    auto writer = P().NewShellLink(l);
    ASSERT_TRUE(writer);
    // One object saved twice, the second time over an older file of the same name.
    Write(Path("Two.lnk"), "old");
    ASSERT_TRUE(writer->Save(Path("App.lnk")));
    ASSERT_TRUE(writer->Save(Path("Two.lnk")));
    EXPECT_TRUE(P().FileExists(Path("app.lnk")));
    // A failed save must not harm the links already written, which are read only after it.
    EXPECT_FALSE(writer->Save(Path("nodir\\App.lnk")));
    for (const char* name : {"App.lnk", "Two.lnk"}) {
      // A new object for each file, so that a field the reader does not fill cannot pass with the
      // value of the link before.
      TShellLink back;
      ASSERT_TRUE(B->ReadShellLink(Path(name), back)) << name;
      // Paths are compared without case, the other texts exactly.
      EXPECT_TRUE(SameText(back.Path, l.Path)) << back.Path;
      EXPECT_EQ(back.Arguments, l.Arguments);
      EXPECT_TRUE(SameText(back.WorkingDirectory, l.WorkingDirectory)) << back.WorkingDirectory;
      EXPECT_EQ(back.Description, l.Description);
      EXPECT_TRUE(SameText(back.IconLocation, l.IconLocation)) << back.IconLocation;
      EXPECT_EQ(back.IconIndex, l.IconIndex);
    }
  }
  TShellLink back;
  EXPECT_FALSE(B->ReadShellLink(Path("none.lnk"), back));
}

// Names outside ASCII: accented Latin, Greek, Cyrillic and Japanese, in UTF-8 as every text.
const std::vector<std::string> kScripts = {
    "Caf\xC3\xA9 na\xC3\xAFve", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
    "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};

TEST_F(Conformance, FilesAndFoldersWithNamesOutsideAscii) {
  for (const std::string& name : kScripts) {
    SCOPED_TRACE(name);
    const std::string dir = Path(name);
    ASSERT_TRUE(P().CreateDir(dir));
    EXPECT_TRUE(P().DirectoryExists(dir));
    const std::string file = dir + "\\" + name + ".txt";
    Write(file, name);
    EXPECT_TRUE(P().FileExists(file));
    EXPECT_EQ(Read(file), name);
    // The size counts UTF-8 bytes, not characters: the last name has three characters and nine
    // bytes.
    EXPECT_EQ(P().GetFileSize(file), static_cast<int64_t>(name.size()));
    // A mask of 0 still finds ordinary files, while "." and ".." stay out. With faDirectory the
    // folder itself is found in its parent under the exact name.
    EXPECT_EQ(Names(P().FindMatching(dir + "\\*.*", 0)), std::set<std::string>{name + ".txt"});
    EXPECT_EQ(Names(P().FindMatching(Path("*"), faDirectory)).count(name), 1u);
    // Compared exactly and not with SameText, so the expansion must return each byte of the name
    // unchanged.
    EXPECT_EQ(P().ExpandFileName(dir + "\\..\\" + name), dir);
    const std::string renamed = dir + "\\" + name + " 2.txt";
    ASSERT_TRUE(P().RenameFile(file, renamed));
    EXPECT_FALSE(P().FileExists(file));
    EXPECT_TRUE(P().DeleteFile(renamed));
    EXPECT_TRUE(P().RemoveDir(dir));
  }
}

TEST_F(Conformance, ProfileTextsOutsideTheAnsiCodePageReadBackExactly) {
  // A new file: what is written reads back in every script, the file in UTF-16 with its mark.
  const std::string ini = Path("unicode.ini");
  // Section, key and value all use the script, so each of the three places must carry it. The
  // sections are later expected in the order written here.
  for (const std::string& s : kScripts) ASSERT_TRUE(P().WriteProfileString(ini, s, s, s + "!"));
  for (const std::string& s : kScripts) EXPECT_EQ(P().GetProfileString(ini, s, s, ""), s + "!");
  EXPECT_EQ(P().GetProfileSections(ini), kScripts);
  EXPECT_EQ(P().GetProfileKeys(ini, kScripts[3]), std::vector<std::string>{kScripts[3]});
  EXPECT_EQ(Read(ini).substr(0, 2), "\xFF\xFE");
  // An ANSI file keeps its encoding while the code page holds what is written...
  const std::string old = Path("old.ini");
  // The single byte E9 is the accented letter in the Western ANSI code page. The checks on this
  // file count on such a code page being in use.
  Write(old, "[Old]\r\nname=Caf\xE9\r\n");
  ASSERT_TRUE(P().WriteProfileString(old, "Old", "more", "na\xC3\xAFve"));
  // The first 18 bytes are the heading with its line end, 7, and the "name" line with its own, 11.
  // They must stay byte for byte, while the two UTF-8 bytes C3 AF of the new value arrive in the
  // file as the one byte EF.
  EXPECT_EQ(Read(old).substr(0, 18), "[Old]\r\nname=Caf\xE9\r\n");
  EXPECT_NE(Read(old).find("more=na\xEFve"), std::string::npos);
  // ...and becomes UTF-16 for what it cannot hold, keeping what it had.
  ASSERT_TRUE(P().WriteProfileString(old, "Old", "jp", kScripts[3]));
  EXPECT_EQ(Read(old).substr(0, 2), "\xFF\xFE");
  // The old byte E9 was converted with the rest of the file and now reads as the UTF-8 pair C3 A9.
  // Copied over unconverted, it would come back as something else.
  EXPECT_EQ(P().GetProfileString(old, "Old", "name", ""), "Caf\xC3\xA9");
  EXPECT_EQ(P().GetProfileString(old, "Old", "more", ""), "na\xC3\xAFve");
  EXPECT_EQ(P().GetProfileString(old, "Old", "jp", ""), kScripts[3]);
  EXPECT_TRUE(P().DeleteProfileKey(old, "Old", "jp"));
  EXPECT_EQ(P().GetProfileKeys(old, "Old"), (std::vector<std::string>{"name", "more"}));
}

TEST_F(Conformance, RegistryNamesAndValuesOutsideAscii) {
  if (!B->HasRegistry) GTEST_SKIP() << "no registry on this backend";
  const std::string key = "Software\\ZutConformance\\" + kScripts[3];
  // No RegCreateKey comes first: setting a value must create the key it belongs to.
  for (const std::string& s : kScripts)
    ASSERT_TRUE(P().RegSetString(TRegRoot::rrCurrentUser, key, s, s + "!"));
  for (const std::string& s : kScripts) {
    std::string v;
    ASSERT_TRUE(P().RegGetString(TRegRoot::rrCurrentUser, key, s, v)) << s;
    EXPECT_EQ(v, s + "!");
    EXPECT_TRUE(P().RegDeleteValue(TRegRoot::rrCurrentUser, key, s));
  }
  EXPECT_TRUE(P().RegDeleteKey(TRegRoot::rrCurrentUser, key));
  EXPECT_FALSE(P().RegKeyExists(TRegRoot::rrCurrentUser, key));
}

TEST_F(Conformance, ShellLinksWithNamesOutsideAscii) {
  if (!B->HasShellLinks) GTEST_SKIP() << "no shell links on this backend";
  const std::string dir = Path(kScripts[3]);
  ASSERT_TRUE(P().CreateDir(dir));
  Write(dir + "\\" + kScripts[1] + ".exe", "MZ");
  TShellLink link;
  // The description, the arguments and the target each use another script, so two fields swapped
  // on the way would not compare equal.
  link.Path = dir + "\\" + kScripts[1] + ".exe";
  link.WorkingDirectory = dir + "\\";
  link.IconLocation = link.Path;
  link.Arguments = kScripts[2];
  link.Description = kScripts[0];
  auto writer = P().NewShellLink(link);
  ASSERT_TRUE(writer);
  const std::string file = dir + "\\" + kScripts[2] + ".lnk";
  ASSERT_TRUE(writer->Save(file));
  TShellLink back;
  ASSERT_TRUE(B->ReadShellLink(file, back));
  // Paths are compared exactly here, so they must come back in the spelling given, without a
  // change of case or a short form.
  EXPECT_EQ(back.Path, link.Path);
  EXPECT_EQ(back.WorkingDirectory, link.WorkingDirectory);
  EXPECT_EQ(back.IconLocation, link.IconLocation);
  EXPECT_EQ(back.Arguments, link.Arguments);
  EXPECT_EQ(back.Description, link.Description);
}

}  // namespace
}  // namespace zut
