// uninstaller.exe: started as the registration says, from the install folder with the header
// text as its command line (several words, not quoted), after the switches (/S, /LOG=file).
// It checks the log, asks once, and hands the removal to a copy of itself in a fresh private
// folder, which shows the progress and, at the end, what was left behind. A silent run asks
// nothing, shows nothing and removes from where it is, so that its caller gets the exit code
// when everything is done.
// The platform header comes before <windows.h>, whose macros share names with its methods.
#include "platform/win32/win32_platform.h"
// (separate block: keep this order)
#include <windows.h>
#undef MessageBox  // the platform's question, not the API macro

#include <exception>
#include <string>

#include "common/command_line.h"
#include "common/exit_codes.h"
#include "common/text.h"
#include "routines/run_log.h"
#include "ui/application.h"
#include "ui/system_dlls.h"
#include "uninstall/progress_window_win32.h"
#include "uninstall/temporary_copy_win32.h"
#include "uninstall/uninstall_plan.h"
#include "uninstall/uninstall_run.h"

namespace {

constexpr uint32_t kUninstallerSwitches = zut::swSilent | zut::swLog | zut::swHelp |
                                          zut::swTrailingText;
constexpr char kUninstallerHelp[] =
    "uninstaller.exe [/S] [/LOG=file] name\n\n"
    "/S\tsilent: no question, no report\n"
    "/LOG=file\ta log of the run\n\n"
    "Exit codes: 0 removed, 1 answered No, 2 nothing removed (uninstall log missing, damaged or "
    "changed), 3 some items not removed, 5 bad command line";

// The run's end in the log: the exit code is always the last line.
int Finish(zut::TExitCode code) {
  zut::RunLog().Line({"Exit code: ", zut::DecimalText(static_cast<int>(code))});
  zut::RunLog().Close();
  return code;
}

// The plan, or the message saying why there is none.
bool Plan(const std::string& folder, const std::string& header, zut::TUninstallPlan& plan) {
  try {
    plan = zut::PlanUninstall(folder, header);
    if (!plan.Verified)
      zut::RunLog().Line(
          {"No registration of this installation vouches for uninstall.cfg and "
           "install.cfg: only what lies in the install folder is removed"});
    return true;
  } catch (const zut::EUninstallLogError& e) {
    zut::RunLog().Line({"ERROR: ", e.what()});
    zut::ShowUninstallError(e.what());
    return false;
  }
}

// The removal with its progress window, then the report (not in a silent run). self is this
// program's own file when it runs from the install folder: that one goes at the next start of
// Windows, with its folder. Ends with the exit code: some items not removed, or all gone.
zut::TExitCode Remove(zut::TWin32Platform& platform, const zut::TUninstallPlan& plan,
                      const std::string& self) {
  zut::TUninstallResult result;
  {
    zut::TUninstallProgressWindow window;
    if (!platform.Unattended) {
      window.Open(plan.Header);
      platform.SetOwnerWindow(window.Handle());
    }
    result = zut::RunUninstall(
        plan,
        [&](int done, int total, const std::string& item) {
          if (!item.empty()) zut::RunLog().Line({"Remove: ", item});
          if (platform.Unattended) return;
          window.Show(done, total, item);
          platform.ProcessMessages();
        },
        self);
    platform.SetOwnerWindow(nullptr);
  }
  for (const std::string& item : result.AtNextStart) {
    zut::RemoveAtNextStart(item);
    zut::RunLog().Line({"Removed at the next start of Windows: ", item});
  }
  for (const std::string& item : result.NotRemoved)
    zut::RunLog().Line({"ERROR: not removed: ", item});
  for (const std::string& item : result.Kept) zut::RunLog().Line({"Kept (not installed): ", item});
  for (const std::string& item : result.Unverified)
    zut::RunLog().Line({"Kept (outside the install folder, not verified): ", item});
  if (!platform.Unattended) zut::ShowUninstallResult(plan.Header, result);
  return result.NotRemoved.empty() && result.Unverified.empty() ? zut::ecSuccess : zut::ecPartial;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  zut::ui::LoadDllsFromSystemOnly();
  zut::TWin32Platform platform;
  zut::TPlatformScope scope(platform);
  platform.OnQuestion = [](const std::string& question, int answer) {
    zut::RunLog().Line({"Question: ", question, " Answer: ", zut::AnswerName(answer)});
  };
  try {
    zut::ui::Application().Initialize(zut::kUninstallTitle);
    const std::string self = platform.ModulePath();
    const std::string arguments = zut::HeaderFromCommandLine(platform.CommandLine(), self);
    zut::TUninstallPlan plan;

    zut::TRemovalPhase phase;
    if (zut::ParseRemovalPhase(arguments, phase)) {
      // The copy in the temporary folder: the question has been answered.
      if (!phase.LogFile.empty()) zut::RunLog().Open(phase.LogFile, true);
      zut::WaitForStarter(phase);
      if (!Plan(phase.InstallFolder, phase.Header, plan)) return Finish(zut::ecSetUnreadable);
      const zut::TExitCode code = Remove(platform, plan, "");
      zut::RemoveAtNextStart(self);
      if (zut::InTemporaryCopyFolder(self))
        zut::RemoveAtNextStart(zut::ExcludeTrailingBackslash(zut::ExtractFilePath(self)));
      return Finish(code);
    }

    const zut::TCommandLine line = zut::ParseCommandLine(arguments, kUninstallerSwitches);
    platform.Unattended = line.Silent;
    if (!line.LogFile.empty()) zut::RunLog().Open(platform.ExpandFileName(line.LogFile));
    zut::RunLog().Line({"uninstaller.exe ", arguments});
    if (!line.Error.empty() || line.Help) {
      if (!line.Error.empty()) zut::RunLog().Line({"ERROR: ", line.Error});
      if (!line.Silent)
        platform.MessageBox(line.Error.empty() ? std::string(kUninstallerHelp)
                                               : line.Error + "\n\n" + kUninstallerHelp,
                            zut::kUninstallTitle,
                            line.Error.empty() ? zut::mbOK : zut::mbOK | zut::mbIconError);
      return Finish(zut::ecBadCommandLine);
    }
    if (!Plan(zut::ExcludeTrailingBackslash(zut::ExtractFilePath(self)), line.TrailingText, plan))
      return Finish(zut::ecSetUnreadable);
    // Silent: removed from here, as the question's Yes would.
    if (line.Silent) return Finish(Remove(platform, plan, self));
    if (!zut::ConfirmRemoval(plan.Header)) return Finish(zut::ecCancelled);
    const std::string log = zut::RunLog().Path();
    zut::RunLog().Line({"The removal goes on in a copy of the uninstaller"});
    zut::RunLog().Close();  // the copy goes on with it
    if (zut::StartTemporaryCopy(self, plan.InstallFolder, plan.Header, log)) return zut::ecSuccess;
    if (!log.empty()) zut::RunLog().Open(log, true);
    // No copy could be started: remove from here.
    return Finish(Remove(platform, plan, self));
  } catch (const std::exception& e) {
    zut::RunLog().Line({"ERROR: ", e.what()});
    if (!platform.Unattended) zut::ui::Application().ShowException(e.what());
    return Finish(zut::ecPartial);
  }
}
