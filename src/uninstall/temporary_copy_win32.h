// The uninstaller removes its own file and folder, which a running program cannot do: after the
// question, it starts a copy of itself in a fresh private folder of the account's temporary
// folder and ends, and the copy does the removal. The copy is deleted by the system when it ends
// (and, failing that, at the next start of Windows), its folder at the next start.
#pragma once

#include <windows.h>

#include <string>

namespace zut {

// What the copy is told on its command line.
struct TRemovalPhase {
  std::string InstallFolder;
  std::string Header;
  HANDLE Starter = nullptr;  // the process that started the copy, to wait for its end
  std::string LogFile;       // the run log the copy goes on with (empty: none)
};

// The arguments after the program's name: "/remove" "folder" handle "log" header words.
bool ParseRemovalPhase(const std::string& arguments, TRemovalPhase& phase);

// Starts a copy of self (this program's file) and hands it the removal; false when no copy could
// be made or started.
bool StartTemporaryCopy(const std::string& self, const std::string& installFolder,
                        const std::string& header, const std::string& logFile);

// Waits (a bounded time) until the starter has ended, so its file can go.
void WaitForStarter(const TRemovalPhase& phase);

// True when self is a copy that StartTemporaryCopy made (its folder is one of ours, in the
// account's temporary folder).
bool InTemporaryCopyFolder(const std::string& self);

// Asks Windows to delete a file or an empty folder at its next start.
void RemoveAtNextStart(const std::string& path);

}  // namespace zut
