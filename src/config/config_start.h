// A starting install.cfg for a payload, as zutset init writes it: every main setting with its
// default and a comment saying what it does and what it takes, one [Directories] entry per
// payload folder, every payload file in [Files], and commented examples of the lists an author
// fills in by hand. The checks of config_check.h pass it, and its set installs every file.
#pragma once

#include <string>

#include "config/payload_scan.h"

namespace zut {

// The text (CRLF lines) for a payload without problems; productName names the install folder,
// the program folder and the first header.
std::string StartingSetupConfig(const TPayload& payload, const std::string& productName);

}  // namespace zut
