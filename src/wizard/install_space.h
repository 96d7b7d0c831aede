// The space the installation run needs on each drive it writes to, known before it starts.
#pragma once

#include <cstdint>
#include <vector>

#include "config/setup_config.h"
#include "wizard/install_plan.h"
#include "wizard/install_run.h"

namespace zut {

struct TDriveSpace {
  char Drive = 'C';
  int64_t Needed = 0;  // bytes, cluster slack and a margin for logs, links and INI files included
  int64_t Free = -1;   // -1: the drive's free space cannot be read
};

// Every drive the run writes to, in the order of the folders: the payload files by the folders they
// resolve to (a file moved within the working folder's drive needs no room), the installer's copies
// in the install folder. Replaced files need no less: the run keeps them as backups until it has
// finished.
std::vector<TDriveSpace> SpaceNeeded(const TSetupSettings& settings, const TInstallInput& input);
// The same with the working folder's files listed already.
std::vector<TDriveSpace> SpaceNeeded(const TSetupSettings& settings, const TInstallInput& input,
                                     const TWorkingFiles& working);

}  // namespace zut
