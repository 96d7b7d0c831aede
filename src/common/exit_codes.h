// The exit codes of install.exe and uninstaller.exe, the same for runs with and without windows.
// Deployment scripts rely on these numbers: never renumber one.
#pragma once

namespace zut {

enum TExitCode : int {
  ecSuccess = 0,          // installed (uninstaller: removed)
  ecCancelled = 1,        // the user cancelled (uninstaller: answered No); nothing left installed
  ecSetUnreadable = 2,    // the set could not be read: a disk missing in a silent run, a damaged disk
  ecPartial = 3,          // done, but some files could not be written (uninstaller: removed)
  ecRolledBack = 4,       // the installation failed and was undone
  ecBadCommandLine = 5,   // an unknown switch, /D= without a folder; /? in a silent run
  ecNoDiskSpace = 6,      // not enough disk space; nothing installed
  ecRestartNeeded = 3010  // done; Windows must restart to finish, and did not
};

}  // namespace zut
