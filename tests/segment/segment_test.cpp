/*
 * Tests TSegCompEZ, which reads a set of segment files and expands the archives inside, wholly on
 * an in-memory platform. A test builds a stream with MakeStream, finds its records with MapStream,
 * may damage bytes at those offsets, cuts the stream with WriteCut and runs a reader over the
 * pieces. Answers to questions are queued on the platform before the run, since the reader asks
 * them while it mounts segments. The fixtures build on one another: SegmentTest supplies platform,
 * reader and event log, SegmentFailureTest adds damage, and SegmentCheckTest adds the integrity
 * record in install.cfg.
 */
#include "segment/segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "common/bytes.h"
#include "common/crc32.h"
#include "segment/segment_fixture.h"

namespace zut::testing {
namespace {

constexpr char kTmp[] = "C:\\TMP";
constexpr char kSet[] = "C:\\SET";

// Records what the input boxes were shown with, then answers from the script.
class TRecordingPlatform : public TMemoryPlatform {
 public:
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    // Recorded before the base class runs, because value is passed by reference and the scripted
    // answer may replace the text the box was opened with.
    Shown.push_back(caption + "|" + value);
    return TMemoryPlatform::InputQuery(caption, prompt, value);
  }
  std::vector<std::string> Shown;
};

// Four files in two archives. The second archive's folder lies below the first's, so one Snapshot
// of C:\APP shows the output of both: four entries for a full run, three when only archive 0 was
// expanded.
const std::vector<TArcSpec> kTwoArchives = {
    {"C:\\APP\\*.*",
     {{"readme.txt", std::string(3000, 'r') + "end of readme"},
      {"sub\\notes.txt", "some notes\r\n"},
      {"big.dat", std::string(30000, 'x') + std::string(5000, 'y')}}},
    {"C:\\APP\\DATA\\*.*", {{"data.bin", std::string(20000, '\x01') + "tail"}}},
};

// Holds the platform, the reader's set-up and the checks shared by the tests. The derived fixtures
// reuse Reader, Run and ExpectNoLeftovers, so a change here reaches them too.
class SegmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    P.AddDir(kTmp);
    P.AddDir(kSet);
  }

  // Makes a reader for the set "zutsetup" in dir. With SegPopUp off it opens segments straight
  // from that folder instead of showing an input box first; the tests of the box switch it on
  // again.
  std::unique_ptr<TSegCompEZ> Reader(const std::string& dir = kSet) {
    auto r = std::make_unique<TSegCompEZ>();
    r->SetSegBaseName("zutsetup");
    r->SetSegDir(dir);
    r->SegPopUp = false;
    r->SetSegTmpDir(kTmp);
    // Each event becomes one line of event, file name, segment number and mode, so "before
    // zutsetup.002 2 1" is segment 2 about to be mounted in mode 1. Tests that assign their own
    // handler lose this logging.
    r->OnSegBefore = [this](TSegMode m, const std::string& name, uint16_t n) {
      Log.push_back("before " + name + " " + std::to_string(n) + " " +
                    std::to_string(static_cast<int>(m)));
    };
    r->OnSegAfter = [this](TSegMode m, const std::string& name, uint16_t n) {
      Log.push_back("after " + name + " " + std::to_string(n) + " " +
                    std::to_string(static_cast<int>(m)));
    };
    return r;
  }

  // The run's failure message ("" when it succeeds).
  std::string Run(TSegCompEZ& r) {
    // Only Exception is turned into text. Anything else thrown passes through and fails the test
    // by itself, so it cannot be mistaken for an expected message.
    try {
      r.SegExpand();
    } catch (const Exception& e) {
      return e.what();
    }
    return "";
  }

  // Holds after success and failure alike: the temporary folder is empty, no segment has an open
  // handle, each queued answer was used, and nothing was asked that the script did not foresee.
  void ExpectNoLeftovers(const std::vector<std::string>& segments) {
    EXPECT_TRUE(P.ListTree(kTmp).empty()) << "temporary files left: " << P.ListTree(kTmp).size();
    for (const auto& s : segments) EXPECT_EQ(P.OpenHandleCount(s), 0) << s;
    EXPECT_EQ(P.PendingQuestions(), 0u);
    EXPECT_TRUE(P.Unexpected.empty());
  }

  TRecordingPlatform P;
  // Declared after P because it is built from P, and so it is also destroyed before it.
  TPlatformScope Scope{P};
  std::vector<std::string> Log;
};

TEST_F(SegmentTest, ThreeSegmentsCutInsideRecordsExpandLikeOne) {
  const auto s = MakeStream(P, kTwoArchives);
  const auto m = MapStream(s);

  // The uncut set comes first and its output is the reference for the cut one, so the second
  // comparison is between two runs of the same stream.
  auto one = WriteCut(P, "C:\\ONE", s, {});
  auto r1 = Reader("C:\\ONE");
  ASSERT_EQ(Run(*r1), "");
  const auto expected = Snapshot(P, "C:\\APP");
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(expected.at("C:\\APP\\SUB\\NOTES.TXT"), "some notes\r\n");
  EXPECT_EQ(expected.at("C:\\APP\\DATA\\DATA.BIN"), std::string(20000, '\x01') + "tail");
  // Without this the files of the first run would still be there and the second snapshot would
  // match even if the cut set wrote nothing.
  for (const auto& [path, text] : expected) P.DeleteFile(path);

  // Five bytes of the first scan header in segment 1, the rest in segment 2; segment 3 starts
  // in the middle of the first archive's data.
  Log.clear();
  auto three = WriteCut(P, kSet, s, {m.Scan[0] + 5, m.ArcData[0] + 100});
  auto r3 = Reader();
  ASSERT_EQ(Run(*r3), "");
  EXPECT_EQ(Snapshot(P, "C:\\APP"), expected);
  // The "after" event comes when the reader leaves a segment for the next one, so the last segment
  // has a "before" and no "after".
  EXPECT_EQ(Log, (std::vector<std::string>{"before zutsetup.001 1 1", "after zutsetup.001 1 1",
                                           "before zutsetup.002 2 1", "after zutsetup.002 2 1",
                                           "before zutsetup.003 3 1"}));
  EXPECT_EQ(r3->SegNumber(), 3);
  EXPECT_EQ(r3->SegSource().Texts(),
            (std::vector<std::string>{"C:\\APP\\*.*", "C:\\APP\\DATA\\*.*"}));
  EXPECT_EQ(r3->TargetPath(), "");
  EXPECT_TRUE(r3->MakeDirectories);
  ASSERT_EQ(r3->ArcList().Count(), 2);
  EXPECT_EQ(r3->ArcList()[0].TemplatePath, "C:\\APP\\");
  EXPECT_EQ(r3->ArcList()[0].Files.Texts(),
            (std::vector<std::string>{"C:\\APP\\readme.txt", "C:\\APP\\sub\\notes.txt",
                                      "C:\\APP\\big.dat"}));
  // Sequence counts from 0, so the second archive has 1.
  EXPECT_EQ(r3->ArcList()[1].Sequence, 1);
  ExpectNoLeftovers(three);
}

TEST_F(SegmentTest, EmptySegmentsAndEmptySetsAreRead) {
  // A segment with only its id record passes straight on; ArcCount 0 reads nothing more.
  const auto s = MakeStream(P, kTwoArchives);
  const auto m = MapStream(s);
  // The repeated offset makes the empty piece: segment 1 ends at the second scan header, segment 2
  // holds nothing but its id, segment 3 runs to the second archive header and segment 4 takes the
  // rest.
  auto segs = WriteCut(P, kSet, s, {m.Scan[1], m.Scan[1], m.Arc[1]});
  auto r = Reader();
  ASSERT_EQ(Run(*r), "");
  EXPECT_EQ(P.FileText("C:\\APP\\DATA\\DATA.BIN").size(), 20004u);
  EXPECT_EQ(r->SegNumber(), 4);
  ExpectNoLeftovers(segs);

  // With no archives the stream is the segment header alone, and the run must succeed without
  // asking for a second segment.
  const auto empty = MakeStream(P, {});
  ASSERT_EQ(empty.size(), static_cast<size_t>(TSegHeader::kSize));
  auto segs2 = WriteCut(P, "C:\\EMPTY", empty, {});
  auto r2 = Reader("C:\\EMPTY");
  ASSERT_EQ(Run(*r2), "");
  EXPECT_EQ(r2->ArcList().Count(), 0);
  ExpectNoLeftovers(segs2);
}

TEST_F(SegmentTest, ScanListLinesAndTemplates) {
  // Scan-list names match entries without regard to case; an entry no line names stays packed.
  TArcSpec a{"NOFOLDER", {{"keep.txt", "k"}, {"skip.txt", "s"}, {"Space Name.txt", "n"}}};
  // The list differs from the stored names in case, has a blank line in the middle and leaves out
  // skip.txt. The blank line must neither match an entry nor end the list, or "Space Name.txt"
  // would be lost.
  a.ScanNames = {"KEEP.TXT", "", "space name.txt"};
  P.AddDir("C:\\WORK");
  ASSERT_TRUE(P.SetCurrentDir("C:\\WORK"));
  const auto s = MakeStream(P, {a});
  auto segs = WriteCut(P, kSet, s, {});
  auto r = Reader();
  ASSERT_EQ(Run(*r), "");
  // The template has no folder part, so the path is empty and the files land in the current
  // folder, which is why the test sets C:\WORK first.
  EXPECT_EQ(r->ArcList()[0].TemplatePath, "");
  // The names come out as the archive stores them, not as the scan list spells them: "KEEP.TXT"
  // yields "keep.txt".
  EXPECT_EQ(r->ArcList()[0].Files.Texts(),
            (std::vector<std::string>{"keep.txt", "Space Name.txt"}));
  EXPECT_TRUE(P.FileExists("C:\\WORK\\keep.txt"));
  EXPECT_FALSE(P.FileExists("C:\\WORK\\skip.txt"));
  ExpectNoLeftovers(segs);
}

TEST_F(SegmentTest, ReadOnlyScanListFileIsRemovedToo) {
  // The scan list comes out of its archive with the attributes stored there.
  auto s = MakeStream(P, kTwoArchives);
  const auto m = MapStream(s);
  TSegScanHeader h;
  h.Parse(s.data() + m.Scan[1]);
  // Steps over the scan header, the template and the archive header to the first entry header of
  // the scan archive, and sets the read-only bit in its attributes at offset 6. Clean-up then has
  // to delete a read-only temporary file.
  s[m.Scan[1] + TSegScanHeader::kSize + h.TemplateLength + kArchiveHeaderSize + 6] |= faReadOnly;
  auto segs = WriteCut(P, kSet, s, {});
  auto r = Reader();
  ASSERT_EQ(Run(*r), "");
  ExpectNoLeftovers(segs);
}

// Names that could reach outside the folders, an entry no decoder expands: the run ends before
// anything is written or deleted, anywhere (the file a hostile scan-list entry names, planted
// beforehand, stays as it was), and the temporary folder is left empty.
TEST_F(SegmentTest, CraftedSetsAreRefusedBeforeAnythingIsWritten) {
  // Finds the first occurrence, which for a scan list's own name is the entry inside the scan
  // block, since the scan blocks precede the archives in the stream.
  const auto at = [](const std::vector<uint8_t>& s, const std::string& text) {
    const auto it = std::search(s.begin(), s.end(), text.begin(), text.end());
    EXPECT_NE(it, s.end()) << text;
    return static_cast<size_t>(it - s.begin());
  };
  // The entry header of the last occurrence of name (the scan list, which may be stored, comes
  // first): it is just before its name.
  const auto header = [&](const std::vector<uint8_t>& s, const std::string& name) {
    const auto it = std::find_end(s.begin(), s.end(), name.begin(), name.end());
    EXPECT_NE(it, s.end()) << name;
    return static_cast<size_t>(it - s.begin()) - kEntryHeaderSize;
  };
  // An empty scan means that the list names each stored file, as in TArcSpec. The edit, when there
  // is one, changes the finished stream, for contents that the writer is not asked to produce.
  struct Row {
    const char* name;
    std::vector<std::string> files, scan;
    std::function<void(std::vector<uint8_t>&)> edit;
    std::string message;
  };
  const std::string dots =
      "Unsafe file name \"..\\..\\v5\\a.t\" in the set: a part is \".\" or \"..\"";
  const Row rows[] = {
      {"scan-list line", {"good.txt", "..\\..\\v5\\a.t"}, {}, {}, dots},
      {"entry not in the scan list", {"good.txt", "..\\..\\v5\\a.t"}, {"good.txt"}, {}, dots},
      {"rooted entry",
       {"good.txt", "\\v5\\a.t"},
       {},
       {},
       "Unsafe file name \"\\v5\\a.t\" in the set: it is rooted"},
      {"device",
       {"good.txt", "lpt1.txt"},
       {},
       {},
       "Unsafe file name \"lpt1.txt\" in the set: a part is a device name"},
      {"the scan list's own entry",
       {"good.txt"},
       {},
       [&](std::vector<uint8_t>& s) {
         // Both names are 12 characters long, so the overwrite keeps the stored name length true
         // and moves no later record.
         const size_t p = at(s, "zutsetup.$S$");
         std::memcpy(s.data() + p, "..\\..\\v5\\a.t", 12);
       },
       dots},
      {"a custom scan list",
       {"good.txt"},
       {},
       [&](std::vector<uint8_t>& s) { s[header(s, "zutsetup.$S$") + 16] = 3; },
       "Custom compression method without a decoder in entry \"zutsetup.$S$\""},
      {"method 9",
       {"good.txt", "next.txt"},
       {},
       [&](std::vector<uint8_t>& s) { s[header(s, "next.txt") + 16] = 9; },
       "Unknown compression method 9 in entry \"next.txt\""},
  };
  P.AddDir("C:\\V5");
  // From C:\WORK\APP the name ..\..\v5\a.t leads to this very file, so a reader that followed it
  // would change or delete the planted text.
  P.AddFile("C:\\V5\\A.T", std::string("planted"));
  P.AddDir("C:\\WORK");
  ASSERT_TRUE(P.SetCurrentDir("C:\\WORK"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::pair<std::string, std::string>> files;
    // Lengths are 100, 101 and so on, so two files of one row never have equal contents.
    for (const auto& f : row.files) files.emplace_back(f, std::string(100 + files.size(), 'd'));
    TArcSpec a{"C:\\WORK\\APP\\*.*", files};
    a.ScanNames = row.scan;
    auto s = MakeStream(P, {a});
    if (row.edit) row.edit(s);
    auto segs = WriteCut(P, kSet, s, {});
    auto r = Reader();
    EXPECT_EQ(Run(*r), row.message);
    // Even good.txt, which comes first in the archive, must not be written: the names and methods
    // of the whole archive are judged before its first file is made.
    EXPECT_EQ(P.ListTree("C:\\WORK"), std::vector<std::string>{});
    EXPECT_EQ(P.FileText("C:\\V5\\A.T"), "planted");
    EXPECT_EQ(P.ListTree("C:\\V5"), std::vector<std::string>{"C:\\V5\\A.T"});
    ExpectNoLeftovers(segs);
  }
}

TEST_F(SegmentTest, PropertySetters) {
  P.AddDir("C:\\Some\\Folder");
  ASSERT_TRUE(P.SetCurrentDir("C:\\Some\\Folder"));
  // The reader is made after the current folder is set, because an unset temporary folder shows up
  // as the current one.
  TSegCompEZ r;
  EXPECT_EQ(r.SegBaseName(), "SegData");
  EXPECT_EQ(r.SegDir(), "a:\\");
  EXPECT_EQ(r.SegExt(), "");
  EXPECT_TRUE(r.SegPopUp);
  EXPECT_EQ(r.SegSize(), 1440000);
  EXPECT_EQ(r.SegTmpDir(), "C:\\Some\\Folder");
  EXPECT_EQ(r.SegNumber(), 0);
  EXPECT_EQ(r.SegMode(), TSegMode::smIdle);
  EXPECT_FALSE(r.Aborted());
  EXPECT_EQ(r.SegBuildMode, TBuildMode::bmRecursive);
  EXPECT_EQ(r.SegCompType, TCompressionMethod::coLZH);
  EXPECT_FALSE(r.SegMultiArc);
  EXPECT_EQ(r.SegSource().Count(), 0);

  struct Row {
    const char* property;
    std::string value, stored;
  };
  // All rows go through the same reader in order, so an empty value is tested after a real one:
  // "SegData" after "setup" shows that the default returns, not that the old value stays. Names
  // lose drive and folder and become lower case, an extension keeps three characters, a size below
  // 16384 is raised to it, and a temporary folder loses one trailing backslash, not two.
  const Row rows[] = {
      {"SegBaseName", "C:\\Disk\\Setup", "setup"},
      {"SegBaseName", "", "SegData"},
      {"SegBaseName", "A:ZutSetup", "zutsetup"},
      {"SegDir", "D:\\Install\\", "d:\\install\\"},
      {"SegDir", "", "a:\\"},
      {"SegExt", "data", "dat"},
      {"SegExt", "ab", "ab"},
      {"SegSize", "100", "16384"},
      {"SegSize", "16383", "16384"},
      {"SegSize", "20000", "20000"},
      {"SegTmpDir", "C:\\Temp\\", "C:\\Temp"},
      {"SegTmpDir", "", "C:\\Some\\Folder"},
      {"SegTmpDir", "C:\\Temp\\\\", "C:\\Temp\\"},
  };
  for (const auto& row : rows) {
    const std::string p = row.property;
    std::string got;
    // The comma keeps the setter and the read-back in one statement, so both depend on the if
    // without braces.
    if (p == "SegBaseName") r.SetSegBaseName(row.value), got = r.SegBaseName();
    if (p == "SegDir") r.SetSegDir(row.value), got = r.SegDir();
    if (p == "SegExt") r.SetSegExt(row.value), got = r.SegExt();
    if (p == "SegSize") r.SetSegSize(std::stoi(row.value)), got = std::to_string(r.SegSize());
    if (p == "SegTmpDir") r.SetSegTmpDir(row.value), got = r.SegTmpDir();
    EXPECT_EQ(got, row.stored) << p << " := " << row.value;
  }
  TStringList src;
  src.Add("x\\*.*");
  r.SetSegSource(src);
  EXPECT_EQ(r.SegSource().Texts(), std::vector<std::string>{"x\\*.*"});
}

TEST_F(SegmentTest, SegmentNames) {
  // The number is padded to three digits and simply grows beyond that, so 1000 gives four. A given
  // extension replaces the number altogether.
  EXPECT_EQ(SegmentFileName("zutsetup", "", 1), "zutsetup.001");
  EXPECT_EQ(SegmentFileName("zutsetup", "", 42), "zutsetup.042");
  EXPECT_EQ(SegmentFileName("zutsetup", "", 999), "zutsetup.999");
  EXPECT_EQ(SegmentFileName("zutsetup", "", 1000), "zutsetup.1000");
  EXPECT_EQ(SegmentFileName("zutsetup", "dat", 7), "zutsetup.dat");
  // The backslash is added only when the folder does not already end in one.
  EXPECT_EQ(SegmentPath("a:\\", "x.001"), "a:\\x.001");
  EXPECT_EQ(SegmentPath("c:\\set", "x.001"), "c:\\set\\x.001");

  // With an extension every segment has the same name; only the id record tells them apart.
  const auto s = MakeStream(P, kTwoArchives);
  P.AddFile("C:\\EXT\\zutsetup.dat", SegmentFile(1, s.data(), s.size()));
  auto r = Reader("C:\\EXT");
  r->SetSegExt("dat");
  ASSERT_EQ(Run(*r), "");
  EXPECT_EQ(Log.front(), "before zutsetup.dat 1 1");
}

TEST_F(SegmentTest, InputBoxRetriesEmptyTextAndAcceptsEitherBackslash) {
  const auto s = MakeStream(P, kTwoArchives);
  const auto m = MapStream(s);
  // The set lies in C:\DISK while the reader starts at C:\NOWHERE, so the run can succeed only
  // through the typed answers.
  auto segs = WriteCut(P, "C:\\DISK", s, {m.Arc[1]});
  auto r = Reader("C:\\NOWHERE");
  r->SegPopUp = true;
  int repaints = 0;
  r->OnRepaintOwner = [&] { ++repaints; };
  P.Cursor = 5;
  // Answers are used in this order. The empty text is not taken as a folder and brings the box for
  // segment 1 back; the next answer mounts segment 1 and the last one segment 2.
  P.ExpectInput("Directory Path:", true, "");
  P.ExpectInput("Directory Path:", true, "C:\\Disk\\");
  P.ExpectInput("Directory Path:", true, "C:\\Disk");
  ASSERT_EQ(Run(*r), "");
  // The retry shows the old folder again, not the empty text, and the box for segment 2 offers the
  // folder accepted for segment 1.
  EXPECT_EQ(P.Shown, (std::vector<std::string>{"Mount Segment #1|c:\\nowhere",
                                               "Mount Segment #1|c:\\nowhere",
                                               "Mount Segment #2|C:\\Disk\\"}));
  // Three boxes but two repaints, one for each segment mounted; the rejected empty answer adds
  // none.
  EXPECT_EQ(repaints, 2);
  // Whatever cursor the run shows meanwhile, the one set before it must be back at the end.
  EXPECT_EQ(P.Cursor, 5);
  EXPECT_EQ(r->SegDir(), "C:\\Disk");  // as typed
  EXPECT_EQ(Log, (std::vector<std::string>{"before zutsetup.001 1 1", "after zutsetup.001 1 1",
                                           "before zutsetup.002 2 1"}));
  EXPECT_EQ(r->SegPath(), "C:\\Disk\\zutsetup.002");
  ExpectNoLeftovers(segs);
}

TEST_F(SegmentTest, WrongDiskIsQuestionedThenAccepted) {
  const auto s = MakeStream(P, kTwoArchives);
  const auto m = MapStream(s);
  auto segs = WriteCut(P, kSet, s, {m.Arc[0] + 3});
  const auto right = P.FileBytes(segs[1]);
  // Keeps the data and replaces only the 8-byte id record, so the segment claims to be number 7
  // where 2 is wanted.
  P.AddFile(segs[1], SegmentFile(7, right.data() + 8, right.size() - 8));
  auto r = Reader();
  int calls = 0;
  // Called before each attempt to open a segment, also after the question. The first call for
  // segment 2 leaves the wrong file in place, which raises the question; the second restores the
  // right one, so calls must end at 2.
  r->OnSegBefore = [&](TSegMode, const std::string& name, uint16_t n) {
    if (n == 2 && ++calls == 2) P.AddFile(segs[1], right);  // the user changes the disk
    Log.push_back(name);
  };
  P.ExpectMessage(WrongSegmentQuestion(), "Error", mbOKCancel | mbIconError, idOK);
  ASSERT_EQ(Run(*r), "");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(WrongSegmentQuestion(),
            "Incorrect segmented mounted!\n\rCorrect and then press OK, or Cancel to abort");
  EXPECT_EQ(Snapshot(P, "C:\\APP").size(), 4u);
  ExpectNoLeftovers(segs);
}

TEST_F(SegmentTest, MissingSegmentQuestionThenOk) {
  const auto s = MakeStream(P, kTwoArchives);
  const auto m = MapStream(s);
  // Segment 1 ends before the second scan header, so the missing segment is needed while the scan
  // blocks are still being read, before any archive is expanded.
  auto segs = WriteCut(P, kSet, s, {m.Scan[1]});
  const auto seg2 = P.FileBytes(segs[1]);
  P.DeleteFile(segs[1]);
  auto r = Reader();
  int tries = 0;
  // The event comes before the look for the file. On the first try the segment is still absent and
  // the question appears; after OK the second try puts it back just in time.
  r->OnSegBefore = [&](TSegMode, const std::string&, uint16_t n) {
    if (n == 2 && ++tries == 2) P.AddFile(segs[1], seg2);  // the disk goes in after the question
  };
  P.ExpectMessage(MissingSegmentQuestion("zutsetup.002"), "Error", mbOKCancel | mbIconError, idOK);
  ASSERT_EQ(Run(*r), "");
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(MissingSegmentQuestion("zutsetup.002"),
            "Unable to locate \"zutsetup.002\" on this segment!\n\rCorrect and then press OK, "
            "or Cancel to abort");
  ExpectNoLeftovers(segs);
}

TEST_F(SegmentTest, CancelInTheInputBoxForSegmentTwoKeepsEarlierArchives) {
  const auto s = MakeStream(P, kTwoArchives);
  const auto m = MapStream(s);
  // Segment 1 holds all of archive 0 and two bytes of the next archive header, so archive 0 is
  // finished before the second box is shown.
  auto segs = WriteCut(P, kSet, s, {m.Arc[1] + 2});
  auto r = Reader();
  r->SegPopUp = true;
  P.ExpectInput("Directory Path:", true, kSet);
  P.ExpectInput("Directory Path:", false);
  EXPECT_EQ(Run(*r), kMsgAborted);
  EXPECT_TRUE(r->Aborted());
  EXPECT_EQ(Snapshot(P, "C:\\APP").size(), 3u);  // archive 0 stays where it was written
  // Both archives are listed although one was never read, since the scan blocks that fill the list
  // all lie in segment 1.
  EXPECT_EQ(r->ArcList().Count(), 2);
  ExpectNoLeftovers(segs);
}

TEST_F(SegmentTest, BeforeExpandHandlerChoosesArchives) {
  std::vector<TArcSpec> three = kTwoArchives;
  three.push_back({"C:\\THIRD\\*.*", {{"third.txt", "third"}}});
  const auto s = MakeStream(P, three);
  const auto m = MapStream(s);
  // Segment 1 holds all scan blocks and the first ten bytes of archive 0's data, segment 2 the end
  // of archive 0 and ten bytes of archive 1's data, segment 3 the rest.
  auto segs = WriteCut(P, kSet, s, {m.ArcData[0] + 10, m.ArcData[1] + 10});

  auto r = Reader();
  int calls = 0;
  r->OnSegBeforeExpand = [&](TSegArcList& list) {
    ++calls;
    EXPECT_EQ(list.Count(), 3);
    // An empty list ends the run at once: no further segment is mounted, so SegNumber stays 1, and
    // SegSource follows the list and is empty too.
    list.Clear();
  };
  ASSERT_EQ(Run(*r), "");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Snapshot(P, "C:\\APP").empty());
  EXPECT_EQ(r->SegNumber(), 1);
  EXPECT_EQ(r->SegSource().Count(), 0);
  ExpectNoLeftovers(segs);

  Log.clear();
  auto r2 = Reader();
  std::vector<std::string> after;
  r2->OnSegBeforeExpand = [&](TSegArcList& list) {
    // The list closes up after each removal, so deleting index 0 twice removes the first two
    // archives and leaves the one with sequence 2.
    list.Delete(0);
    list.Delete(0);
  };
  r2->OnSegAfterArchive = [&](const TSegArcHeader& h, const std::string& tmpl) {
    after.push_back(std::to_string(h.Sequence) + " " + std::to_string(h.ArcSize) + " " + tmpl);
  };
  ASSERT_EQ(Run(*r2), "");
  EXPECT_TRUE(Snapshot(P, "C:\\APP").empty());
  EXPECT_EQ(P.FileText("C:\\THIRD\\third.txt"), "third");
  // The handler is called for the expanded archive alone. The two that were struck off still have
  // to be passed over in the stream, which is why the reader ends at segment 3.
  EXPECT_EQ(after,
            std::vector<std::string>{"2 " + std::to_string(m.ArcSize[2]) + " C:\\THIRD\\*.*"});
  EXPECT_EQ(r2->SegSource().Texts(), std::vector<std::string>{"C:\\THIRD\\*.*"});
  EXPECT_EQ(r2->SegNumber(), 3);
  ExpectNoLeftovers(segs);
}

TEST_F(SegmentTest, ProgressPerChunk) {
  // An archive of exactly 20000 bytes: one stored entry.
  const std::string name = "p.bin";
  // The fixed parts take 21 and 25 bytes and the name 5, which leaves 19949 bytes of text. It is
  // stored uncompressed, or the archive's size could not be worked out beforehand; the ASSERT
  // below confirms the sum.
  TArcSpec a{"C:\\P\\*.*",
             {{name, std::string(20000 - 21 - 25 - name.size(), 'p')}},
             TCompressionMethod::coNone};
  const auto s = MakeStream(P, {a});
  ASSERT_EQ(MapStream(s).ArcSize[0], 20000);
  auto segs = WriteCut(P, kSet, s, {});
  auto r = Reader();
  std::vector<int> progress;
  r->OnSegShowProgress = [&](int32_t pct) { progress.push_back(pct); };
  ASSERT_EQ(Run(*r), "");
  // The values fit chunks of 8192 bytes with the fraction dropped: 8192 of 20000 is 40, 16384 is
  // 81, and the short last chunk gives 100.
  EXPECT_EQ(progress, (std::vector<int>{40, 81, 100}));
  ExpectNoLeftovers(segs);
}

TEST_F(SegmentTest, OwnerHandlersSeeOnlyRealArchives) {
  const auto s = MakeStream(P, kTwoArchives);
  auto segs = WriteCut(P, kSet, s, {});
  auto r = Reader();
  std::vector<std::string> checked;
  r->OnCheckFile = [&](std::string& path, TCProcessMode) { checked.push_back(path); };
  ASSERT_EQ(Run(*r), "");
  // The scan lists are expanded from archives as well, yet their temporary file must not reach the
  // owner's handler, which would take it for a file of the set.
  EXPECT_EQ(checked, (std::vector<std::string>{"C:\\APP\\readme.txt", "C:\\APP\\sub\\notes.txt",
                                               "C:\\APP\\big.dat", "C:\\APP\\DATA\\data.bin"}));
  EXPECT_TRUE(r->OnCheckFile);  // restored after the scan blocks
  ExpectNoLeftovers(segs);
}

// --- every failure of the reader, with its message and nothing left behind ---

struct FailureRow {
  const char* name;
  std::string message;
};

// Runs a damaged set and keeps the segment paths and the reader, so that a test can look at both
// after the failure.
class SegmentFailureTest : public SegmentTest {
 protected:
  // A three-segment set cut inside records; Damage edits stream or segments before the run.
  std::string RunDamaged(const std::function<void(std::vector<uint8_t>&, const TStreamMap&)>& edit,
                         const std::function<void(std::vector<std::string>&)>& files = {}) {
    auto s = MakeStream(P, kTwoArchives);
    const auto m = MapStream(s);
    // The edit comes before the cut and works with offsets mapped from the intact stream, so
    // shortening the stream shortens the last segment and the cuts stay where they were.
    edit(s, m);
    Segs = WriteCut(P, kSet, s, {m.Scan[0] + 5, m.ArcData[0] + 100});
    if (files) files(Segs);
    Reader_ = Reader();
    return Run(*Reader_);
  }
  std::vector<std::string> Segs;
  // A member rather than a local, because handlers and later checks need the reader. As a member
  // of the derived class it is destroyed before the platform in the base.
  std::unique_ptr<TSegCompEZ> Reader_;
};

// Writes the text without its terminating zero, so a four-letter id replaces exactly four bytes
// and the byte behind it stays.
void SetBytes(std::vector<uint8_t>& s, size_t at, const char* text) {
  std::memcpy(s.data() + at, text, std::strlen(text));
}

TEST_F(SegmentFailureTest, SegmentMissingAndCancel) {
  P.ExpectMessage(MissingSegmentQuestion("zutsetup.002"), "Error", mbOKCancel | mbIconError,
                  idCancel);
  EXPECT_EQ(RunDamaged([](auto&, auto&) {}, [&](auto& f) { P.DeleteFile(f[1]); }), kMsgAborted);
  EXPECT_TRUE(Reader_->Aborted());
  ExpectNoLeftovers(Segs);
}

TEST_F(SegmentFailureTest, WrongNumberAndCancel) {
  P.ExpectMessage(WrongSegmentQuestion(), "Error", mbOKCancel | mbIconError, idCancel);
  // Segment 2 becomes a copy of segment 3: a valid id record that carries the wrong number, so the
  // reader asks instead of failing outright.
  EXPECT_EQ(RunDamaged([](auto&, auto&) {}, [&](auto& f) { P.AddFile(f[1], P.FileBytes(f[2])); }),
            kMsgAborted);
  ExpectNoLeftovers(Segs);
}

TEST_F(SegmentFailureTest, DamagedIdRecordsWhileMounting) {
  // No question is queued here: a segment that cannot be opened, or whose id record is short or
  // misspelt, ends the run with a message. The strings need their explicit lengths because they
  // contain zero bytes; the second one has the right number, 2, at offset 6 and differs only in
  // the case of its first letter.
  const std::vector<std::function<void(std::vector<std::string>&)>> damages = {
      [&](auto& f) { P.AddFile(f[1], std::string("SSeg\0", 5)); },          // shorter than 8
      [&](auto& f) { P.AddFile(f[1], std::string("sSeg\0\0\x02\0", 8)); },  // case counts
      [&](auto& f) { P.SetLocked(f[1]); },                                  // cannot be opened
      [&](auto& f) { P.SetLocked(f[0]); },
  };
  for (size_t i = 0; i < damages.size(); ++i) {
    EXPECT_EQ(RunDamaged([](auto&, auto&) {}, damages[i]), kMsgStreamOpen) << "damage " << i;
    // Locks are set by path and not by round, so they are lifted here to let the next round's
    // segments open.
    for (const auto& f : Segs) P.SetLocked(f, false);
    ExpectNoLeftovers(Segs);
  }
}

TEST_F(SegmentFailureTest, DamagedRecordsOfTheStream) {
  using Edit = std::function<void(std::vector<uint8_t>&, const TStreamMap&)>;
  // The edits rely on the record layout. In a scan header the template length is at offset 6, the
  // line width at 9 and the scan size at 13, with the template from 17; in an archive header the
  // sequence is at 6 and the archive size at 12. A new field in either record means new numbers
  // here.
  const std::vector<std::pair<Edit, std::string>> rows = {
      {[](auto& s, auto&) { SetBytes(s, 0, "SHDR"); }, kMsgSegHeaderID},
      {[](auto& s, auto& m) { SetBytes(s, m.Scan[1], "Scam"); }, kMsgScanIDHeader},
      {[](auto& s, auto& m) { SetBytes(s, m.Arc[0], "SArC"); }, kMsgArcIDHeader},
      {[](auto& s, auto& m) { SetBytes(s, m.Arc[1], "XXXX"); }, kMsgArcIDHeader},
      {[](auto& s, auto& m) { PutU16(s.data() + m.Arc[0] + 6, 1); }, kMsgArcSequence},
      // our own limits
      {[](auto& s, auto& m) { PutU16(s.data() + m.Scan[0] + 6, 8192); }, kMsgTemplateLength},
      {[](auto& s, auto& m) { PutI32(s.data() + m.Scan[0] + 9, 0); }, kMsgLineWidth},
      {[](auto& s, auto& m) { PutI32(s.data() + m.Scan[0] + 9, 8192); }, kMsgLineWidth},
      {[](auto& s, auto& m) { PutI32(s.data() + m.Scan[0] + 9, -3); }, kMsgLineWidth},
      {[](auto& s, auto& m) { PutI32(s.data() + m.Scan[1] + 13, -1); }, kMsgScanSize},
      {[](auto& s, auto& m) { PutI32(s.data() + m.Arc[0] + 12, -1); }, kMsgArcSize},
      // failures inside the engine propagate unchanged
      {[](auto& s, auto& m) {
         TSegScanHeader h;
         h.Parse(s.data() + m.Scan[0]);
         // The first byte after the template begins the scan list's own archive, so this spoils
         // that archive's header and not the scan header.
         s[m.Scan[0] + 17 + h.TemplateLength] = 'X';
       },
       kMsgInvalidHeader},
      {[](auto& s, auto& m) { s[m.ArcData[1]] = 'X'; }, kMsgInvalidHeader},
      {[](auto& s, auto& m) { s[m.ArcData[1] + 12] = 7; }, kMsgArchiveType},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    Log.clear();
    EXPECT_EQ(RunDamaged(rows[i].first), rows[i].second) << "row " << i;
    ExpectNoLeftovers(Segs);
  }
}

TEST_F(SegmentFailureTest, BadChecksumInAnArchive) {
  // The last byte of the stored data of archive 1 (a stored-or-packed entry) is changed.
  auto msg = RunDamaged([](auto& s, auto& m) { s[m.ArcData[1] + m.ArcSize[1] - 1] ^= 0x55; });
  // The text is left open on purpose of the check: any failure will do, as long as the changed
  // byte does not pass unnoticed.
  EXPECT_FALSE(msg.empty());
  ExpectNoLeftovers(Segs);
}

TEST_F(SegmentFailureTest, TruncatedSetAsksForASegmentThatDoesNotExist) {
  P.ExpectMessage(MissingSegmentQuestion("zutsetup.004"), "Error", mbOKCancel | mbIconError,
                  idCancel);
  // The missing ten bytes come off segment 3. The archive size still promises them, so the reader
  // looks for a segment 4 to go on with.
  EXPECT_EQ(RunDamaged([](auto& s, auto&) { s.resize(s.size() - 10); }), kMsgAborted);
  ExpectNoLeftovers(Segs);
}

TEST_F(SegmentFailureTest, ReadErrorsAndTemporaryFiles) {
  // A segment whose reads fail mid-run: our own message, naming the segment.
  P.OnProcessMessages = [&] {
    // Lets segment 3 be mounted normally and makes its reads fail only afterwards. Reader_ is
    // tested first because it is empty until RunDamaged has made one.
    if (Reader_ && Reader_->SegNumber() == 3) P.SetReadError(Segs[2]);
  };
  EXPECT_EQ(RunDamaged([](auto&, auto&) {}), std::string(kMsgSegmentShort) + "zutsetup.003");
  // Removed before the next runs, or they would fail at segment 3 as well.
  P.OnProcessMessages = nullptr;
  P.SetReadError(Segs[2], false);
  ExpectNoLeftovers(Segs);

  // The temporary archive file cannot be created.
  P.SetLocked("C:\\TMP\\zutsetup.$A$");
  EXPECT_EQ(RunDamaged([](auto&, auto&) {}), kMsgStreamOpen);
  P.SetLocked("C:\\TMP\\zutsetup.$A$", false);
  ExpectNoLeftovers(Segs);

  // The expanded scan list cannot be read.
  P.SetReadError("C:\\TMP\\zutsetup.$S$");
  EXPECT_EQ(RunDamaged([](auto&, auto&) {}), kMsgStreamRead);
  P.SetReadError("C:\\TMP\\zutsetup.$S$", false);
  ExpectNoLeftovers(Segs);

  // An aborting handler.
  Log.clear();
  auto s = MakeStream(P, kTwoArchives);
  auto segs = WriteCut(P, kSet, s, {});
  auto r = Reader();
  r->OnSegAfterArchive = [&](const TSegArcHeader&, const std::string&) { r->Abort(); };
  EXPECT_EQ(Run(*r), kMsgAborted);
  // The handler aborts after archive 0, so archive 1 must leave no trace. The count means
  // something because the three failed runs above stopped before archive 1 too.
  EXPECT_EQ(Snapshot(P, "C:\\APP\\DATA").size(), 0u);
  ExpectNoLeftovers(segs);
}

// The integrity record: install.cfg beside segment 1 names the size and CRC-32C of every segment.
class SegmentCheckTest : public SegmentFailureTest {
 protected:
  // Segments as RunDamaged cuts them, the record written for them, then damage applied.
  // Returns the damaged segment's name ("" when the run succeeds) and the run's message.
  std::pair<std::string, std::string> RunChecked(
      const std::function<void(std::vector<std::string>&)>& damage = {}) {
    auto s = MakeStream(P, kTwoArchives);
    const auto m = MapStream(s);
    Segs = WriteCut(P, kSet, s, {m.Scan[0] + 5, m.ArcData[0] + 100});
    std::vector<TSegmentCheck> checks;
    // Size, CRC and digest cover the whole segment file with its id record, not just the piece of
    // the stream in it.
    for (const auto& f : Segs) {
      const auto b = P.FileBytes(f);
      checks.push_back({static_cast<int64_t>(b.size()), Crc32cUpdate(0, b.data(), b.size()), true,
                        Sha256(b.data(), b.size())});
    }
    // Writing the file anew drops the record of an earlier run in the same test, and the unrelated
    // section shows that the record can live beside other settings.
    P.AddFile(Cfg, std::string("[Setup - Main]\r\nFolder=Sample\r\n"));
    WriteSegmentChecks(Cfg, Segs, checks);
    // Comes after the record is written, so that the record describes the intact segments and the
    // damage shows as a difference.
    if (damage) damage(Segs);
    Reader_ = Reader();
    Reader_->OnCheckFile = [this](std::string& path, TCProcessMode) { Written.push_back(path); };
    // The handler for ESegDamaged stands first because handlers are tried in order and the general
    // one has no segment name to return.
    try {
      Reader_->SegExpand();
    } catch (const ESegDamaged& e) {
      return {e.SegmentName, e.what()};
    } catch (const Exception& e) {
      return {"", e.what()};
    }
    return {"", ""};
  }
  // Changes one bit and keeps the size, so only a checksum or digest can tell. Flipping the same
  // byte twice would restore it, and at() throws when the offset lies beyond the file.
  void Flip(const std::string& file, size_t at) {
    auto b = P.FileBytes(file);
    b.at(at) ^= 0x20;
    P.AddFile(file, b);
  }
  const std::string Cfg = std::string(kSet) + "\\install.cfg";
  std::vector<std::string> Written;
};

TEST_F(SegmentCheckTest, IntactSetReadsAsWithoutTheRecord) {
  EXPECT_EQ(RunChecked(), std::make_pair(std::string(), std::string()));
  EXPECT_TRUE(Reader_->SegChecked());
  const auto withRecord = Snapshot(P, "C:\\APP");
  const auto log = Log;
  EXPECT_EQ(withRecord.size(), 4u);
  ExpectNoLeftovers(Segs);

  // The same set without the record: the same files, the same segment events.
  P.EraseProfileSection(Cfg, kSegCheckSection);
  P.EraseProfileSection(Cfg, kSegDigestSection);
  // Clears the first run's output, so that the second snapshot shows only what the run without the
  // record wrote.
  for (const auto& f : P.ListTree("C:\\APP")) P.DeleteFile(f);
  Log.clear();
  auto r = Reader();
  EXPECT_EQ(Run(*r), "");
  EXPECT_FALSE(r->SegChecked());
  EXPECT_EQ(Snapshot(P, "C:\\APP"), withRecord);
  EXPECT_EQ(Log, log);
  ExpectNoLeftovers(Segs);
}

TEST_F(SegmentCheckTest, DamageIsNamedBeforeAnyFileIsWritten) {
  struct Row {
    const char* what;
    std::function<void(std::vector<std::string>&)> damage;
    std::string segment, detail;
  };
  // Sizes are compared as well as checksums, and a fault in the record itself is reported under
  // install.cfg. Offsets count the 8-byte id record: byte 10 of segment 1 is byte 2 of the stream,
  // inside the header's id, and still the CRC message must come, not the one for a bad header.
  const std::vector<Row> rows = {
      // segment 3 holds the end of archive 0: it is checked before archive 0 is expanded
      {"flip in segment 3", [&](auto& f) { Flip(f[2], P.FileBytes(f[2]).size() - 5); },
       "zutsetup.003", "CRC-32C"},
      {"flip in a template", [&](auto& f) { Flip(f[1], 8 + 14); }, "zutsetup.002", "CRC-32C"},
      {"flip in segment 1", [&](auto& f) { Flip(f[0], 10); }, "zutsetup.001", "CRC-32C"},
      {"cut last segment",
       [&](auto& f) {
         auto b = P.FileBytes(f[2]);
         b.resize(b.size() - 10);
         P.AddFile(f[2], b);
       },
       "zutsetup.003", "the set's record says"},
      {"appended byte", [&](auto& f) { P.AddFile(f[1], P.FileText(f[1]) + "x"); }, "zutsetup.002",
       "bytes, the set's record says"},
      {"record without segment 3",
       [&](auto&) { P.DeleteProfileKey(Cfg, kSegCheckSection, "zutsetup.003"); }, "zutsetup.003",
       "the set's record does not name it"},
      // A change made on purpose, with the CRC record made to match: the digest tells.
      {"flip with its CRC rewritten",
       [&](auto& f) {
         Flip(f[1], 30);
         const auto b = P.FileBytes(f[1]);
         // Size and CRC now agree with the changed file, which leaves the SHA-256 in the other
         // section as the only witness.
         P.WriteProfileString(Cfg, kSegCheckSection, "zutsetup.002",
                              FormatSegmentCheck({static_cast<int64_t>(b.size()),
                                                  Crc32cUpdate(0, b.data(), b.size())}));
       },
       "zutsetup.002", "the set was changed after it was built"},
      {"digest damaged",
       [&](auto&) { P.WriteProfileString(Cfg, kSegDigestSection, "zutsetup.001", "00ff"); },
       "install.cfg", "zutsetup.001 is not a SHA-256"},
      {"record value damaged",
       [&](auto&) { P.WriteProfileString(Cfg, kSegCheckSection, "zutsetup.002", "8192,XYZ"); },
       "install.cfg", "zutsetup.002 is not a size and a CRC-32C"},
  };
  for (const auto& row : rows) {
    Written.clear();
    const auto [segment, message] = RunChecked(row.damage);
    EXPECT_EQ(segment, row.segment) << row.what << ": " << message;
    EXPECT_NE(message.find(row.detail), std::string::npos) << row.what << ": " << message;
    // rfind with position 0 matches at the start only, so this demands that the message begins
    // with the segment's name.
    EXPECT_EQ(message.rfind("(TSegCompress) Segment " + row.segment + " is damaged (", 0), 0u)
        << message;
    // Stricter than the snapshot below: no path was even offered to OnCheckFile before the damage
    // was reported.
    EXPECT_TRUE(Written.empty()) << row.what << ": " << Written.size() << " files written";
    EXPECT_EQ(Snapshot(P, "C:\\APP").size(), 0u) << row.what;
    ExpectNoLeftovers(Segs);
  }
}

}  // namespace
}  // namespace zut::testing
