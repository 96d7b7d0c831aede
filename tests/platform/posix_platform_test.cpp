// The host-file platform's reasons for failed calls, as the tools print them.
#include "platform/posix/posix_platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace zut {
namespace {

namespace fs = std::filesystem;

// Each row provokes one failure and returns true when the call failed, so the reason can be taken
// right after it. The rows run in order on one platform object.
TEST(PosixPlatformTest, TheSystemsReasonOfTheLastFailedCall) {
  char tmpl[] = "/tmp/zut-posix-XXXXXX";
  // mkdtemp writes the final name into its argument, so this has to be a writable array.
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  std::ofstream(dir / "file") << "x";
  std::ofstream(dir / "readonly") << "x";
  // POSIX lets the owner of a folder unlink a file without write permission, so the refusal
  // expected below is the platform's own rule, as on Windows.
  fs::permissions(dir / "readonly",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  TPosixPlatform p;
  const auto at = [&](const char* name) { return TPosixPlatform::FromHost((dir / name).string()); };
  // Lives outside the lambda so that the file is still open when the delete is tried and until the
  // loop is over.
  std::unique_ptr<TFileStream> held;
  const struct {
    const char* what;
    std::function<bool()> call;  // true when the call failed
    const char* reason;
  } rows[] = {
      {"a folder below a file", [&] { return !p.CreateDir(at("file/sub")); }, "Not a directory"},
      {"a missing file",
       [&] {
         return !p.OpenFile(at("none"), TFileAccess::faRead, TFileShare::fsDenyWrite,
                            TFileDisposition::fdOpenExisting);
       },
       "No such file or directory"},
      {"a folder opened as a file",
       [&] {
         // An empty name leaves the path of the temporary folder itself.
         return !p.OpenFile(at(""), TFileAccess::faWrite, TFileShare::fsExclusive,
                            TFileDisposition::fdCreateAlways);
       },
       "Is a directory"},
      {"a read-only file deleted", [&] { return !p.DeleteFile(at("readonly")); },
       "Permission denied"},
      {"a file held open deleted",
       [&] {
         held = p.OpenFile(at("file"), TFileAccess::faRead, TFileShare::fsDenyWrite,
                           TFileDisposition::fdOpenExisting);
         // If the open failed, the row returns false and the test fails, instead of passing for
         // the wrong reason.
         return held && !p.DeleteFile(at("file"));
       },
       "Device or resource busy"},
  };
  for (const auto& r : rows) {
    EXPECT_TRUE(r.call()) << r.what;
    EXPECT_EQ(TPosixPlatform::TakeLastError(), r.reason) << r.what;
    // A second take must be empty, or a reason could leak into a later call that set none.
    EXPECT_EQ(TPosixPlatform::TakeLastError(), "") << "taking it clears it";
  }
  held.reset();
  fs::remove_all(dir);
}

// Names that differ from the file's only in case find it, from a listing of the folder that
// follows the changes made here and by others (a folder changed elsewhere is read again).
TEST(PosixPlatformTest, NamesOfAnyCaseFollowTheFolderAsItChanges) {
  char tmpl[] = "/tmp/zut-posix-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  TPosixPlatform p;
  const auto at = [&](const std::string& name) {
    return TPosixPlatform::FromHost((dir / name).string());
  };
  // The returned stream is closed as the lambda returns, which leaves an empty file. That is why
  // the sizes below are 0.
  const auto make = [&](const std::string& name) {
    return p.OpenFile(at(name), TFileAccess::faWrite, TFileShare::fsExclusive,
                      TFileDisposition::fdCreateAlways) != nullptr;
  };
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(make("File" + std::to_string(i) + ".Txt"));
  // A size of 0 means found, as File7.Txt on disk.
  EXPECT_EQ(p.GetFileSize(at("FILE7.TXT")), 0);
  EXPECT_EQ(p.GetFileAttributes(at("file99.txt")), faInvalid);
  ASSERT_TRUE(p.CreateDir(at("Sub")));
  EXPECT_TRUE(p.DirectoryExists(at("SUB")));
  // Both the old name and the target folder are given in another case. The file must leave the
  // listing of one folder and enter that of the other.
  ASSERT_TRUE(p.RenameFile(at("file7.txt"), at("sub\\Moved.txt")));
  EXPECT_EQ(p.GetFileAttributes(at("FILE7.TXT")), faInvalid);
  EXPECT_EQ(p.GetFileSize(at("SUB\\MOVED.TXT")), 0);
  ASSERT_TRUE(p.DeleteFile(at("FILE8.TXT")));
  // Asks the host with the exact spelling, so a name dropped only from the platform's listing
  // would not pass.
  EXPECT_FALSE(fs::exists(dir / "File8.Txt"));
  EXPECT_EQ(p.GetFileAttributes(at("file8.txt")), faInvalid);
  // Changed behind the platform's back: found all the same.
  std::ofstream(dir / "Other.Dat") << "12345";
  // Gone without the platform being told, so a remembered listing would still hold it.
  fs::remove(dir / "File9.Txt");
  EXPECT_EQ(p.GetFileSize(at("OTHER.DAT")), 5);
  EXPECT_EQ(p.GetFileAttributes(at("file9.txt")), faInvalid);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zut
