// The restart component of the main screen.
#pragma once

#include <cstdint>
#include <string>

namespace zut {

class TWinReboot {
 public:
  // Grants the process the shutdown privilege for the moment of the request and asks Windows to
  // exit with Mode (the exit function's flags); true when Windows accepted. The restart itself
  // goes on after return.
  bool RestartWindows(uint32_t Mode);
  // Switches a privilege of the process token on or off; true when the adjustment succeeded.
  bool SetTokenPrivilege(const std::string& PrivilegeName, bool Enable);
};

}  // namespace zut
