#include "routines/win_reboot.h"

#include "platform/platform.h"

namespace zut {

namespace {
constexpr char kShutdownPrivilege[] = "SeShutdownPrivilege";
}

bool TWinReboot::SetTokenPrivilege(const std::string& PrivilegeName, bool Enable) {
  return Platform().SetTokenPrivilege(PrivilegeName, Enable);
}

bool TWinReboot::RestartWindows(uint32_t Mode) {
  // A privilege that cannot be granted does not stop the request: Windows decides.
  SetTokenPrivilege(kShutdownPrivilege, true);
  const bool accepted = Platform().ExitWindows(Mode);
  // The exit call only starts the shutdown; the privilege is not kept beyond the request.
  SetTokenPrivilege(kShutdownPrivilege, false);
  return accepted;
}

}  // namespace zut
