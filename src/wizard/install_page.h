// The wizard's install page as the installation run's view, and the run started from the
// wizard's controls: what its Install button does once the run is connected.
#pragma once

#include "common/event.h"
#include <string>

#include "wizard/install_run.h"
#include "wizard/setup_wizard.h"

namespace zut {

// The wizard's height on the progress page, and its gap above the screen's bottom edge.
constexpr int kProgressStripHeight = 120;
constexpr int kProgressStripGap = 30;
// The wizard's top on the progress page: a strip near the bottom of the main screen.
inline int ProgressStripTop(int mainFormHeight) {
  return mainFormHeight - kProgressStripHeight - kProgressStripGap;
}

class TWizardInstallPage : public TInstallView {
 public:
  explicit TWizardInstallPage(TZUT& zut) : Z(zut) {}
  // The window's part of the progress layout: height and top (see ProgressStripTop).
  TEvent<void()> OnProgressLayout;

  void ShowProgressLayout() override;
  void SetProgressRange(int maximum) override;
  void SetProgressPosition(int position) override;
  void ShowStep(const std::string& source, const std::string& dest) override;
  void CloseWizard() override;

 private:
  TZUT& Z;
};

// Runs the installation with the wizard's choices: the destination (Label1), the program
// folder (CreateFolder), the checked shortcuts (DK, SM), the kind of install (min) and the
// launch choice (RadioButton1). A run that failed and was undone shows RollbackMessage in an
// error box and closes the wizard; a destination drive too small for the run shows which and
// turns the wizard back to the destination page.
TInstallOutcome InstallFromWizard(TZUT& zut, TSetupSettings& settings, const std::string& headerText,
                       const std::string& title,
                       const TEvent<void()>& progressLayout = nullptr);

}  // namespace zut
