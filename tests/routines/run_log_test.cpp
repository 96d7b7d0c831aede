/*
 * Drives TRunLog on an in-memory platform and reads the file back, often while the log is still
 * open, to see what reached it. Lines go nowhere until Open succeeds.
 */
#include "routines/run_log.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory/memory_platform.h"

using namespace zut;

namespace {

class RunLogTest : public ::testing::Test {
 protected:
  TMemoryPlatform Os;
  TPlatformScope Scope{Os};
  TRunLog Log;
  // Runs after a failed ASSERT as well, while Os still exists; closing a log that was never opened
  // must be harmless.
  void TearDown() override { Log.Close(); }
};

}  // namespace

TEST_F(RunLogTest, WithoutAFileEveryLineIsDropped) {
  EXPECT_FALSE(Log.Active());
  Log.Line({"nothing"});
  EXPECT_FALSE(Log.Active());
}

TEST_F(RunLogTest, LinesReachTheFileAsTheyAreWritten) {
  // The old text must vanish, because Open without its second argument starts the file afresh.
  Os.AddFile("C:\\logs\\old.txt", "earlier run\r\n");
  ASSERT_TRUE(Log.Open("C:\\logs\\old.txt"));
  Log.Line({"File: ", std::string("C:\\App\\a.txt")});
  // Readable while the run goes on, each line whole.
  EXPECT_EQ(Os.FileText("C:\\logs\\old.txt"), "File: C:\\App\\a.txt\r\n");
  Log.Close();
  // A second process of the same run appends.
  ASSERT_TRUE(Log.Open("C:\\logs\\old.txt", true));
  Log.Line({"Exit code: 0"});
  Log.Close();
  EXPECT_EQ(Os.FileText("C:\\logs\\old.txt"), "File: C:\\App\\a.txt\r\nExit code: 0\r\n");
  // Appending to a file that does not exist creates it.
  ASSERT_TRUE(Log.Open("C:\\logs\\new.txt", true));
  Log.Line({"first"});
  EXPECT_EQ(Os.FileText("C:\\logs\\new.txt"), "first\r\n");
}

TEST_F(RunLogTest, AFileThatCannotBeMadeLeavesTheLogInert) {
  EXPECT_FALSE(Log.Open("C:\\no such folder\\log.txt"));
  EXPECT_FALSE(Log.Active());
  Log.Line({"dropped"});
}
