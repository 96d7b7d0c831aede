// What the author's checks of a set report: an error (the installation would fail or install
// nothing) or a warning, with where it was found.
#pragma once

#include <string>

namespace zut {

struct TSetupFinding {
  bool Error = false;
  int Line = 0;  // 1-based line of install.cfg; 0 when the finding is about something absent
  std::string Message;
  std::string Path;  // the payload file or folder it is about (platform path); empty: install.cfg
  // A key that its section of install.cfg does not have (a misspelt one, mostly): a warning that
  // zutset build turns into an error unless it is told to allow such keys.
  bool UnknownKey = false;
};

}  // namespace zut
