// uninstaller.exe: started as the registration says, from the install folder with the header
// text as its command line (several words, not quoted). It checks the log, asks once, and hands
// the removal to a copy of itself in the temporary folder, which shows the progress and, at the
// end, what was left behind.
// The platform header comes before <windows.h>, whose macros share names with its methods.
#include "platform/win32/win32_platform.h"
// (separate block: keep this order)
#include <windows.h>

#include <exception>
#include <string>

#include "common/text.h"
#include "ui/application.h"
#include "uninstall/progress_window_win32.h"
#include "uninstall/temporary_copy_win32.h"
#include "uninstall/uninstall_plan.h"
#include "uninstall/uninstall_run.h"

namespace {

std::string ModulePath() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, n < MAX_PATH ? n : 0);
}

// The plan, or the message saying why there is none.
bool Plan(const std::string& folder, const std::string& header, zut::TUninstallPlan& plan) {
  try {
    plan = zut::PlanUninstall(folder, header);
    return true;
  } catch (const zut::EUninstallLogError& e) {
    zut::ShowUninstallError(e.what());
    return false;
  }
}

// The removal with its progress window, then the report. self is this program's own file when
// it runs from the install folder: that one goes at the next start of Windows, with its folder.
void Remove(zut::TWin32Platform& platform, const zut::TUninstallPlan& plan,
            const std::string& self) {
  zut::TUninstallResult result;
  {
    zut::TUninstallProgressWindow window;
    window.Open(plan.Header);
    platform.SetOwnerWindow(window.Handle());
    result = zut::RunUninstall(plan, [&](int done, int total, const std::string& item) {
      window.Show(done, total, item);
      platform.ProcessMessages();
    });
    platform.SetOwnerWindow(nullptr);
  }
  if (!self.empty()) {
    for (auto it = result.NotRemoved.begin(); it != result.NotRemoved.end(); ++it)
      if (zut::PathKey(*it) == zut::PathKey(self)) {
        result.NotRemoved.erase(it);
        zut::RemoveAtNextStart(self);
        if (result.Kept.empty() && result.NotRemoved.empty())
          zut::RemoveAtNextStart(plan.InstallFolder);
        break;
      }
  }
  zut::ShowUninstallResult(plan.Header, result);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  zut::TWin32Platform platform;
  zut::TPlatformScope scope(platform);
  try {
    zut::ui::Application().Initialize(zut::kUninstallTitle);
    const std::string self = ModulePath();
    const std::string arguments = zut::HeaderFromCommandLine(GetCommandLineA(), self);
    zut::TUninstallPlan plan;

    zut::TRemovalPhase phase;
    if (zut::ParseRemovalPhase(arguments, phase)) {
      // The copy in the temporary folder: the question has been answered.
      zut::WaitForStarter(phase);
      if (!Plan(phase.InstallFolder, phase.Header, plan)) return 1;
      Remove(platform, plan, "");
      zut::RemoveAtNextStart(self);
      return 0;
    }

    if (!Plan(zut::ExcludeTrailingBackslash(zut::ExtractFilePath(self)), arguments, plan)) return 1;
    if (!zut::ConfirmRemoval(plan.Header)) return 0;
    if (zut::StartTemporaryCopy(plan.InstallFolder, plan.Header)) return 0;
    // No copy could be started: remove from here.
    Remove(platform, plan, self);
    return 0;
  } catch (const std::exception& e) {
    zut::ui::Application().ShowException(e.what());
    return 1;
  }
}
