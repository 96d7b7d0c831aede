// Carrying out an uninstall plan: shortcuts, files, INI entries, folders (only when empty) and
// the registration, in that order. A file that cannot be removed (in use, access denied) is noted
// and the rest goes on.
#pragma once

#include <string>
#include <vector>

#include "common/event.h"
#include "uninstall/uninstall_plan.h"

namespace zut {

struct TUninstallResult {
  std::vector<std::string> NotRemoved;  // ours, but the system refused (in use, access denied)
  std::vector<std::string> Kept;        // left in the install folder: not put there by the setup
  std::vector<std::string> Unverified;  // left outside it: the log was not verified (the plan's)
  // The running uninstaller's own file, and the install folder when nothing else is left in it:
  // what can only go at the next start of Windows.
  std::vector<std::string> AtNextStart;
};

// Called before each step with the steps done so far, their total and what comes next.
using TUninstallProgress = TEvent<void(int done, int total, const std::string& item)>;

// running is this program's own file when it runs from the install folder: it cannot be deleted
// while it runs, so it is not tried but left for the next start (AtNextStart).
TUninstallResult RunUninstall(const TUninstallPlan& plan, const TUninstallProgress& progress,
                              const std::string& running = {});

// The dialogue, on the platform's message boxes, captioned kUninstallTitle.
extern const char* const kUninstallTitle;
// "Remove <header> and all of its components?" with Yes and No; true on Yes.
bool ConfirmRemoval(const std::string& header);
// Tells that the removal is done and lists the files left behind.
void ShowUninstallResult(const std::string& header, const TUninstallResult& result);
// The message of a missing or damaged log.
void ShowUninstallError(const std::string& message);

}  // namespace zut
