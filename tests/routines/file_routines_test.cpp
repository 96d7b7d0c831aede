/*
 * Checks the file routines against an in-memory Windows, so no real disk, shell or system folder
 * is touched. The routines take no platform argument; a TPlatformScope puts the test's platform in
 * place for them, so it must be alive during the call. Each stream that platform opens is wrapped
 * to record what its reads and writes returned, which lets the copy tests compare call sequences
 * as well as file contents. Tests that need a clean disk per table row build their own platform
 * and scope inside the loop. The SplitAtChar tests work on plain strings and need no platform.
 */
#include "routines/file_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/exceptions.h"
#include "platform/memory/memory_platform.h"

using namespace zut;

namespace {

// Logs what each read and write call answered, so the copy loop's calls can be checked.
struct TCallLog {
  // One log serves every stream of a platform, so entries from different files are mixed in call
  // order. In a copy the reads come from the source and the writes go to the destination, which
  // keeps the two lists apart.
  std::vector<int32_t> Reads, Writes;
};

// Forwards each call to the stream it owns. The log is held by reference, so the platform that
// owns the log must outlive its streams.
class TLoggingStream : public TFileStream {
 public:
  TLoggingStream(std::unique_ptr<TFileStream> inner, TCallLog& log)
      : Inner(std::move(inner)), Log(log) {}
  int32_t Read(void* buffer, int32_t count) override {
    // The count logged is the one returned, not the one requested, so a short read and a final
    // read of 0 both show up.
    int32_t n = Inner->Read(buffer, count);
    Log.Reads.push_back(n);
    return n;
  }
  int32_t Write(const void* buffer, int32_t count) override {
    int32_t n = Inner->Write(buffer, count);
    Log.Writes.push_back(n);
    return n;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return Inner->Seek(offset, origin); }
  bool SetDosDateTime(int32_t t) override { return Inner->SetDosDateTime(t); }
  bool GetDosDateTime(int32_t& t) override { return Inner->GetDosDateTime(t); }
  bool SetWrittenNow() override { return Inner->SetWrittenNow(); }

 private:
  std::unique_ptr<TFileStream> Inner;
  TCallLog& Log;
};

class TLoggingPlatform : public TMemoryPlatform {
 public:
  std::unique_ptr<TFileStream> OpenFile(const std::string& path, TFileAccess access,
                                        TFileShare share, TFileDisposition disposition) override {
    auto s = TMemoryPlatform::OpenFile(path, access, share, disposition);
    // A failed open is passed on as null. Wrapped, it would look like a good stream to the caller
    // and crash on the first call.
    if (!s) return s;
    return std::make_unique<TLoggingStream>(std::move(s), Log);
  }
  TCallLog Log;
};

// Pseudo-random bytes from a fixed seed: the same size gives the same bytes, so a test can call it
// again to get the expected content instead of keeping a copy. The unsigned arithmetic wraps by
// design, and the byte is taken from bits 16 to 23 because the low bits of such a generator repeat
// quickly.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> v(size);
  uint32_t x = 12345;
  for (auto& b : v) {
    x = x * 1103515245 + 12345;
    b = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

class FileRoutines : public ::testing::Test {
 protected:
  TLoggingPlatform Os;
  // Declared after Os because it refers to it. Members are destroyed in reverse order, so the
  // scope ends before the platform does.
  TPlatformScope Scope{Os};

  // The message of the error f raises, checking its kind.
  template <class E, class F>
  std::string ErrorOf(F f) {
    // Handlers are tried in order, so the one for E has to stand before the general one. Both
    // failure paths return "", which makes the caller's comparison with the expected message fail
    // as well.
    try {
      f();
    } catch (const E& e) {
      return e.Message;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "wrong error kind: " << e.what();
      return "";
    }
    ADD_FAILURE() << "no error raised";
    return "";
  }
  // True for folders as well as files.
  bool Exists(const std::string& path) { return Os.GetFileAttributes(path) != faInvalid; }
};

// --- CopyFileInto: where the copy lands ---

struct TPlaceCase {
  const char* Source;
  const char* Dest;
  const char* Expected;
};

TEST_F(FileRoutines, CopyLandsInFolderOrOnFile) {
  // An existing folder takes the copy under the source's file name, with or without a closing
  // backslash. With C:\Work as the current directory, "..\Dest" resolves to C:\Dest, so the copy
  // is C:\Dest\a.txt.
  const TPlaceCase cases[] = {
      {"C:\\src\\a.txt", "C:\\Dest", "C:\\Dest\\a.txt"},
      {"C:\\src\\a.txt", "C:\\Dest\\", "C:\\Dest\\a.txt"},
      {"C:\\src\\a.txt", "C:\\", "C:\\a.txt"},
      {"C:\\src\\a.txt", "C:\\Dest\\old.bin", "C:\\Dest\\old.bin"},  // onto a file
      {"C:\\src\\a.txt", "Dest", "C:\\Work\\Dest\\a.txt"},  // relative to the current directory
      {"C:\\src\\a.txt", "..\\Dest", "C:\\Dest\\a.txt"},
      {"src\\a.txt", "C:\\Dest", "C:\\Dest\\a.txt"},
  };
  for (const TPlaceCase& c : cases) {
    // A fresh disk per row: several rows write C:\Dest\a.txt, and a copy left by an earlier row
    // would let a later one pass without copying.
    TLoggingPlatform os;
    TPlatformScope scope(os);
    const auto bytes = Pattern(300);
    os.AddFile("C:\\src\\a.txt", bytes, faReadOnly | faHidden | faArchive);
    os.AddFile("C:\\Work\\src\\a.txt", bytes);
    os.AddFile("C:\\Dest\\old.bin", std::string("previous content"));
    os.AddDir("C:\\Work\\Dest");
    ASSERT_TRUE(os.SetCurrentDir("C:\\Work"));

    CopyFileInto(c.Source, c.Dest);
    SCOPED_TRACE(std::string(c.Source) + " into " + c.Dest);
    EXPECT_EQ(os.FileBytes(c.Expected), bytes);
    // Bytes only: the source's attributes are not carried over.
    EXPECT_EQ(os.GetFileAttributes(c.Expected) & (faReadOnly | faHidden | faDirectory), 0u);
    EXPECT_EQ(os.OpenHandleCount(c.Expected), 0);
  }
}

// The old content is longer on purpose. If the file were overwritten without being cut first, it
// would read "shortder and much longer content".
TEST_F(FileRoutines, CopyReplacesExistingFileWhole) {
  Os.AddFile("C:\\new.txt", std::string("short"));
  Os.AddFile("C:\\Dest\\new.txt", std::string("an older and much longer content"));
  CopyFileInto("C:\\new.txt", "C:\\Dest");
  EXPECT_EQ(Os.FileText("C:\\Dest\\new.txt"), "short");
}

TEST_F(FileRoutines, LongDestinationPath) {
  std::string folder = "C:\\" + std::string(240, 'd');
  Os.AddDir(folder);
  Os.AddFile("C:\\abcdefghijklmno.dat", std::string("x"));  // 259 characters in all
  CopyFileInto("C:\\abcdefghijklmno.dat", folder);
  EXPECT_EQ(Os.FileText(folder + "\\abcdefghijklmno.dat"), "x");
}

// --- CopyFileInto: the read and write calls ---

struct TLoopCase {
  // The size of the source, then the counts expected from the reads and writes in call order.
  size_t Size;
  std::vector<int32_t> Reads, Writes;
};

// The copy asks for 8192 bytes at a time and stops at the first read that returns fewer. 20000
// bytes therefore take 8192 + 8192 + 3616 and no further read, while 8192 or 16384 need one more
// read that returns 0. That empty read is never written, so an empty source makes no write call at
// all.
TEST_F(FileRoutines, CopyReadsInFullBuffersUntilAShortRead) {
  const TLoopCase cases[] = {
      {0, {0}, {}},
      {1, {1}, {1}},
      {8191, {8191}, {8191}},
      {8192, {8192, 0}, {8192}},
      {8193, {8192, 1}, {8192, 1}},
      {16384, {8192, 8192, 0}, {8192, 8192}},
      {20000, {8192, 8192, 3616}, {8192, 8192, 3616}},
  };
  Os.AddDir("C:\\Out");
  for (const TLoopCase& c : cases) {
    const auto bytes = Pattern(c.Size);
    Os.AddFile("C:\\in.bin", bytes);
    // The rows share one platform, so the log is emptied to hold this row's calls alone. From the
    // second row on, the copy also replaces the one made before.
    Os.Log = {};
    CopyFileInto("C:\\in.bin", "C:\\Out");
    SCOPED_TRACE(c.Size);
    EXPECT_EQ(Os.FileBytes("C:\\Out\\in.bin"), bytes);
    EXPECT_EQ(Os.Log.Reads, c.Reads);
    EXPECT_EQ(Os.Log.Writes, c.Writes);
  }
}

// --- CopyFileInto: failures ---

TEST_F(FileRoutines, MissingSourceNamedAsPassedAndNothingCreated) {
  Os.AddDir("C:\\Work\\Dest");
  ASSERT_TRUE(Os.SetCurrentDir("C:\\Work"));
  // The message keeps the relative path as the caller wrote it, unlike the errors about the
  // destination, which give the resolved path.
  EXPECT_EQ(ErrorOf<EFOpenError>([] { CopyFileInto("src\\none.txt", "Dest"); }),
            "Cannot open file src\\none.txt");
  EXPECT_TRUE(Os.ListFolder("C:\\Work\\Dest").empty());
}

TEST_F(FileRoutines, UncreatableDestinationNamesTheFullPath) {
  Os.AddFile("C:\\a.txt", std::string("data"));
  Os.AddFile("C:\\Dest\\ro.txt", std::string("keep me"), faReadOnly);
  Os.AddFile("C:\\Dest\\busy.txt", std::string("busy"));
  Os.SetLocked("C:\\Dest\\busy.txt");
  Os.AddDir("C:\\Work");
  ASSERT_TRUE(Os.SetCurrentDir("C:\\Work"));

  // A read-only file of that name.
  EXPECT_EQ(ErrorOf<EFCreateError>([] { CopyFileInto("C:\\a.txt", "C:\\Dest\\ro.txt"); }),
            "Cannot create file C:\\Dest\\ro.txt");
  // A refused create must leave the existing file's content alone.
  EXPECT_EQ(Os.FileText("C:\\Dest\\ro.txt"), "keep me");
  // A file open elsewhere.
  EXPECT_EQ(ErrorOf<EFCreateError>([] { CopyFileInto("C:\\a.txt", "C:\\Dest\\busy.txt"); }),
            "Cannot create file C:\\Dest\\busy.txt");
  // Nothing of that name: taken for a folder, so the inner path is named.
  EXPECT_EQ(ErrorOf<EFCreateError>([] { CopyFileInto("C:\\a.txt", "C:\\New\\x.dat"); }),
            "Cannot create file C:\\New\\x.dat\\a.txt");
  EXPECT_EQ(ErrorOf<EFCreateError>([] { CopyFileInto("C:\\a.txt", "New\\x.dat"); }),
            "Cannot create file C:\\Work\\New\\x.dat\\a.txt");
  EXPECT_EQ(ErrorOf<EFCreateError>([] { CopyFileInto("C:\\a.txt", "C:\\New\\"); }),
            "Cannot create file C:\\New\\a.txt");
  // Onto itself: the source stays whole.
  EXPECT_EQ(ErrorOf<EFCreateError>([] { CopyFileInto("C:\\a.txt", "C:\\"); }),
            "Cannot create file C:\\a.txt");
  EXPECT_EQ(Os.FileText("C:\\a.txt"), "data");
  // Missing destination folders are not created along the way.
  EXPECT_FALSE(Exists("C:\\New"));
  EXPECT_EQ(Os.OpenHandleCount("C:\\a.txt"), 0);
}

// A locked source raises EFOpenError, where a locked destination raises EFCreateError, so callers
// can tell which side failed.
TEST_F(FileRoutines, LockedSourceCannotBeOpened) {
  Os.AddFile("C:\\a.txt", std::string("data"));
  Os.SetLocked("C:\\a.txt");
  EXPECT_EQ(ErrorOf<EFOpenError>([] { CopyFileInto("C:\\a.txt", "C:\\b.txt"); }),
            "Cannot open file C:\\a.txt");
  EXPECT_FALSE(Exists("C:\\b.txt"));
}

TEST_F(FileRoutines, FullDiskNeverPassesAsAGoodCopy) {
  struct TCase {
    int64_t FreeBytes;
    size_t Size;
    bool Existing;  // the destination existed before
  };
  // Each row has less room than the file needs, but runs out at a different point: 5000 free fails
  // within the first buffer, 8192 free for 8193 bytes takes one full buffer and fails on the last
  // byte, and 16384 free fails on the third write of a 20000-byte file.
  const TCase cases[] = {{0, 1, false},
                         {0, 20000, true},
                         {5000, 20000, false},
                         {8192, 8193, false},
                         {16384, 20000, true}};
  for (const TCase& c : cases) {
    TLoggingPlatform os;
    TPlatformScope scope(os);
    os.AddFile("C:\\big.bin", Pattern(c.Size));
    os.AddDir("C:\\Dest");
    if (c.Existing) os.AddFile("C:\\Dest\\big.bin", std::string("old"));
    os.SetDiskFree('C', c.FreeBytes);
    SCOPED_TRACE(c.FreeBytes);
    EXPECT_EQ(ErrorOf<EWriteError>([] { CopyFileInto("C:\\big.bin", "C:\\Dest"); }),
              "Cannot write file C:\\Dest\\big.bin");
    // Holds for the rows with an earlier file too: after a failed write the destination is
    // deleted, and the old content is not brought back.
    EXPECT_TRUE(os.ListFolder("C:\\Dest").empty());
    EXPECT_EQ(os.OpenHandleCount("C:\\big.bin"), 0);
    EXPECT_EQ(os.FileBytes("C:\\big.bin"), Pattern(c.Size));
  }
}

// The source opens normally and fails only when read, by which time the destination may already
// exist and has to be removed again.
TEST_F(FileRoutines, ReadErrorRemovesThePartialCopy) {
  Os.AddFile("C:\\bad.bin", Pattern(20000));
  Os.SetReadError("C:\\bad.bin");
  Os.AddDir("C:\\Dest");
  EXPECT_EQ(ErrorOf<EReadError>([] { CopyFileInto("C:\\bad.bin", "C:\\Dest\\"); }),
            "Cannot read file C:\\bad.bin");
  EXPECT_TRUE(Os.ListFolder("C:\\Dest").empty());
  EXPECT_EQ(Os.OpenHandleCount("C:\\bad.bin"), 0);
}

// --- FileHasAttributes ---

TEST_F(FileRoutines, FileHasAttributesNeedsEveryBit) {
  Os.AddDir("C:\\Folder");
  Os.AddFile("C:\\plain.txt", std::string("x"), faArchive);
  Os.AddFile("C:\\ro.txt", std::string("x"), faReadOnly | faArchive);
  struct TCase {
    const char* Path;
    uint16_t Attr;
    bool Expected;
  };
  // The answer is true when all the bits asked for are set, so a mask of 0 always passes, and
  // read-only plus hidden fails on a file that is only read-only. Since a missing path passes
  // every mask, a true answer does not prove that the path exists.
  const TCase cases[] = {
      {"C:\\missing", faDirectory, true},  // a missing path answers with all bits set
      {"C:\\missing\\deeper.txt", faAnyFile, true},
      {"C:\\missing", 0xFFFF, true},
      {"C:\\Folder", faDirectory, true},
      {"C:\\Folder\\", faDirectory, true},
      {"C:\\", faDirectory, true},
      {"C:\\plain.txt", faDirectory, false},
      {"C:\\plain.txt", faReadOnly, false},
      {"C:\\plain.txt", 0, true},
      {"C:\\ro.txt", faReadOnly, true},
      {"C:\\ro.txt", faReadOnly | faArchive, true},
      {"C:\\ro.txt", faReadOnly | faHidden, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FileHasAttributes(c.Path, c.Attr), c.Expected) << c.Path << " " << c.Attr;
}

// --- LaunchFile and GetWindowsFolder ---

TEST_F(FileRoutines, LaunchFilePassesLongTextsWholeAndAnswersTheShellResult) {
  // The texts are long (121, 90 and 123 characters) so that any cut to a short fixed buffer would
  // show.
  const std::string file = "C:\\Program Files\\" + std::string(100, 'p') + ".exe";
  const std::string params = std::string(90, 'a');
  const std::string dir = "C:\\" + std::string(120, 'd');
  // A low shell result must come back unchanged as the return value, not as an exception.
  Os.ShellOpenResult = 2;
  EXPECT_EQ(LaunchFile(file, params, dir, swShow), 2);
  // Asserted, not just expected, because the lines below index the first launch.
  ASSERT_EQ(Os.Launches.size(), 1u);
  EXPECT_EQ(Os.Launches[0].File, file);
  EXPECT_EQ(Os.Launches[0].Params, params);
  EXPECT_EQ(Os.Launches[0].Directory, dir);
  EXPECT_EQ(Os.Launches[0].ShowCmd, swShow);
}

TEST_F(FileRoutines, GetWindowsFolderAsTheSystemGivesIt) {
  EXPECT_EQ(GetWindowsFolder(), "C:\\WINDOWS");
  // A root folder keeps its closing backslash while "C:\WINDOWS" has none, so code that appends a
  // file name has to handle both forms.
  Os.SetWindowsDir("C:\\");
  EXPECT_EQ(GetWindowsFolder(), "C:\\");
  const std::string deep = "C:\\" + std::string(140, 'w');  // 143 characters
  Os.SetWindowsDir(deep);
  EXPECT_EQ(GetWindowsFolder(), deep);
}

// --- SplitAtChar ---

TEST(SplitAtChar, Table) {
  struct TCase {
    const char* S;
    char Ch;
    const char* Head;
    const char* Rest;
  };
  // Only the first separator is used up: "a~~b" gives "a" and leaves "~b". Without a separator the
  // head is the whole text and the text itself stays as it was, so "c" gives "c" and "c".
  const TCase cases[] = {
      {"a~b~c", '~', "a", "b~c"}, {"c", '~', "c", "c"},     {"~x", '~', "", "x"},
      {"x~", '~', "x", ""},       {"", '~', "", ""},        {"~", '~', "", ""},
      {"a~~b", '~', "a", "~b"},   {"a\\b", '\\', "a", "b"}, {"a~b", '\\', "a~b", "a~b"},
  };
  for (const TCase& c : cases) {
    // The head starts with other text, so a call that failed to set it, as for an empty string,
    // would be noticed.
    std::string s = c.S, head = "previous";
    SplitAtChar(s, c.Ch, head);
    EXPECT_EQ(head, c.Head) << c.S;
    EXPECT_EQ(s, c.Rest) << c.S;
  }
}

// Two calls use up both separators and leave "X"; each later call returns "X" again. A loop that
// waits for the text to become empty would not end here, so callers need to know how many fields
// to take.
TEST(SplitAtChar, RepeatedCallsYieldTheRemainderOnceSeparatorsAreUsedUp) {
  std::string s = "readme.txt~<INSTALLDIR>~X", head;
  std::vector<std::string> heads;
  for (int i = 0; i < 5; ++i) {
    SplitAtChar(s, '~', head);
    heads.push_back(head);
  }
  EXPECT_EQ(heads, (std::vector<std::string>{"readme.txt", "<INSTALLDIR>", "X", "X", "X"}));
  EXPECT_EQ(s, "X");
}

}  // namespace
