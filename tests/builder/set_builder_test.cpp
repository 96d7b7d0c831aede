// The set builder on the virtual Windows: whatever stops a build (a failed I/O call anywhere, an
// interruption from the progress event) leaves no scratch file, no partial set and no folder it
// made; a scratch folder left by a killed build is cleared by the next.
#include "builder/set_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/memory/memory_platform.h"
#include "support/minimal_program.h"

namespace zut {
namespace {

class SetBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Os.AddFile("C:\\payload\\app.exe", std::string(3000, 'a'));
    Os.AddFile("C:\\payload\\docs\\manual.txt", std::string(5000, 'm'));
    Os.AddFile("C:\\cfg\\install.cfg",
               std::string("[Directories]\nD1=<INSTALLDIR>~\nD2=<SUBDOCS>~docs\n[Files]\n"
                           "F1=app.exe~<INSTALLDIR>\nF2=manual.txt~<SUBDOCS>\n"));
    Os.AddFile("C:\\bin\\install.exe", testing::MinimalProgram(2000));
    Os.AddFile("C:\\bin\\uninstaller.exe", testing::MinimalProgram(1500));
  }
  TSetBuildRequest Request() const {
    TSetBuildRequest q;
    q.Config = "C:\\cfg\\install.cfg";
    q.Payload = "C:\\payload";
    q.Out = "C:\\out\\set";
    q.InstallExe = "C:\\bin\\install.exe";
    q.ReleaseUninstaller = "C:\\bin\\uninstaller.exe";
    q.DiskSize = 4096;
    return q;
  }
  TMemoryPlatform Os;
  TPlatformScope Scope{Os};
};

TEST_F(SetBuilderTest, AFailureAnywhereLeavesNothing) {
  Os.FailIoPoint(0);
  ASSERT_TRUE(BuildSet(Request()).Built);
  const int64_t points = Os.IoPoints();
  ASSERT_GT(points, 10);
  for (int64_t n = 1; n <= points; ++n) {
    TMemoryPlatform os;
    TPlatformScope scope(os);
    os.AddFile("C:\\payload\\app.exe", std::string(3000, 'a'));
    os.AddFile("C:\\payload\\docs\\manual.txt", std::string(5000, 'm'));
    os.AddFile("C:\\cfg\\install.cfg", Os.FileText("C:\\cfg\\install.cfg"));
    os.AddFile("C:\\bin\\install.exe", Os.FileBytes("C:\\bin\\install.exe"));
    os.AddFile("C:\\bin\\uninstaller.exe", Os.FileBytes("C:\\bin\\uninstaller.exe"));
    os.FailIoPoint(n);
    bool built = false;
    try {
      built = BuildSet(Request()).Built;
    } catch (const ESetBuildError&) {
    }
    if (built) {
      // A failure the build may pass over (a file date, removing its scratch files): the set is
      // whole, and the next build clears what was left.
      for (const char* f : {"install.exe", "install.cfg", "zutsetup.001"})
        EXPECT_TRUE(os.FileExists(std::string("C:\\out\\set\\") + f)) << "point " << n << " " << f;
      ASSERT_TRUE(BuildSet(Request()).Built);
      EXPECT_FALSE(os.DirectoryExists("C:\\out\\set\\zutsetup.tmp")) << "point " << n;
      continue;
    }
    // The folders it made are gone with everything it wrote (one it could not remove because
    // the failing call was that removal holds nothing).
    EXPECT_TRUE(!os.DirectoryExists("C:\\out") || os.ListTree("C:\\out").empty()) << "point " << n;
  }
}

TEST_F(SetBuilderTest, AnInterruptionFromTheProgressEventLeavesNothing) {
  Os.AddFile("C:\\out\\set\\notes.txt", std::string("the author's"));
  for (const char* stage : {"compressing", "writing segments"}) {
    TSetBuildRequest q = Request();
    q.OnProgress = [&](const char* now, int64_t, int64_t, int64_t, int64_t, int64_t) {
      if (std::string(now) == stage) throw std::runtime_error("interrupted");
    };
    EXPECT_THROW(BuildSet(q), std::runtime_error) << stage;
    EXPECT_EQ(Os.ListFolder("C:\\out\\set"), std::vector<std::string>{"notes.txt"}) << stage;
  }
}

TEST_F(SetBuilderTest, AKilledBuildsScratchFolderIsCleared) {
  Os.AddFile("C:\\out\\set\\zutsetup.tmp\\arc0", std::string("left"));
  Os.AddFile("C:\\out\\set\\zutsetup.tmp\\arc1", std::string("left"), faReadOnly);
  Os.AddFile("C:\\out\\set\\zutsetup.007", std::string("old"));
  ASSERT_TRUE(BuildSet(Request()).Built);
  EXPECT_FALSE(Os.DirectoryExists("C:\\out\\set\\zutsetup.tmp"));
  EXPECT_FALSE(Os.FileExists("C:\\out\\set\\zutsetup.007"));
}

}  // namespace
}  // namespace zut
