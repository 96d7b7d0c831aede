// The restart component: the privilege is switched on for the exit call and off again, in that
// order, whatever the privilege look-up or the exit call answer.
#include "routines/win_reboot.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_platform.h"

namespace zut {
namespace {

TEST(WinReboot, PrivilegeAroundTheExitCall) {
  struct TCase {
    const char* name;
    bool privilegeKnown, adjustWorks, exitAccepted;
  };
  const TCase cases[] = {
      {"everything granted", true, true, true},
      {"exit refused", true, true, false},
      {"privilege look-up fails", false, true, true},
      {"adjustment fails and exit refused", true, false, false},
  };
  // Each row gets a fresh platform, so neither RestartLog nor an enabled privilege carries over
  // from the row before.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryPlatform os;
    TPlatformScope scope(os);
    if (!c.privilegeKnown) os.KnownPrivileges.clear();
    os.AdjustPrivilegeResult = c.adjustWorks;
    os.ExitWindowsResult = c.exitAccepted;
    TWinReboot reboot;
    // The answer is the exit call's alone: with the privilege look-up failing but the exit
    // accepted, the result is still true.
    EXPECT_EQ(reboot.RestartWindows(ewxReboot), c.exitAccepted);
    // The log holds the same three entries for each row, so a refused privilege request is logged
    // too and does not stop the exit call.
    EXPECT_EQ(os.RestartLog, (std::vector<std::string>{"privilege SeShutdownPrivilege on", "exit 2",
                                                       "privilege SeShutdownPrivilege off"}));
    EXPECT_TRUE(os.EnabledPrivileges.empty());
  }
}

TEST(WinReboot, SetTokenPrivilegeAnswersTheAdjustment) {
  TMemoryPlatform os;
  TPlatformScope scope(os);
  TWinReboot reboot;
  EXPECT_TRUE(reboot.SetTokenPrivilege("SeShutdownPrivilege", true));
  EXPECT_EQ(os.EnabledPrivileges.count("SeShutdownPrivilege"), 1u);
  // A name the platform does not know gives false, while switching a known one on or off gives
  // true.
  EXPECT_FALSE(reboot.SetTokenPrivilege("SeNoSuchPrivilege", true));
  EXPECT_TRUE(reboot.SetTokenPrivilege("SeShutdownPrivilege", false));
  EXPECT_TRUE(os.EnabledPrivileges.empty());
}

}  // namespace
}  // namespace zut
