// The restart component of the main screen.
#pragma once

#include <cstdint>

namespace zut {

class TWinReboot {
 public:
  // Grants the process the shutdown privilege and asks Windows to exit with Mode (the exit
  // function's flags); true when Windows accepted. The restart itself goes on after return.
  bool RestartWindows(uint32_t Mode);
};

}  // namespace zut
