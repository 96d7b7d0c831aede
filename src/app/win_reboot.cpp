#include "app/win_reboot.h"

#include "platform/platform.h"

namespace zut {

bool TWinReboot::RestartWindows(uint32_t Mode) {
  // A privilege that cannot be granted does not stop the request: Windows decides.
  Platform().EnableShutdownPrivilege();
  return Platform().ExitWindows(Mode);
}

}  // namespace zut
