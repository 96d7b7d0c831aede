/*
 * Connects the wizard to the installation run: its controls are copied into a TInstallInput, and
 * the run reports back through TWizardInstallPage, which sets the wizard's fields and repaints
 * after each update. The outcome then decides whether the wizard turns back, closes or is left
 * alone.
 */
#include "wizard/install_page.h"

#include "platform/platform.h"

namespace zut {

void TWizardInstallPage::ShowProgressLayout() {
  Z.Panel1.Visible = false;
  if (OnProgressLayout) OnProgressLayout();
  Z.Repaint();
}

void TWizardInstallPage::SetProgressRange(int maximum) {
  Z.ProgressBar1.Min = 0;
  Z.ProgressBar1.Max = maximum;
  Z.Repaint();
}

void TWizardInstallPage::SetProgressPosition(int position) {
  Z.ProgressBar1.Position = position;
  Z.Repaint();
}

void TWizardInstallPage::ShowStep(const std::string& source, const std::string& dest) {
  Z.source = source;
  Z.Dest = dest;
  Z.Repaint();
}

void TWizardInstallPage::CloseWizard() { Z.CloseWizard(); }

TInstallOutcome InstallFromWizard(TZUT& zut, TSetupSettings& settings, const std::string& headerText,
                       const std::string& title, const TEvent<void()>& progressLayout) {
  TInstallInput in;
  in.HeaderText = headerText;
  in.Destination = zut.Label1;
  in.ProgramFolder = zut.CreateFolder;
  for (const auto& item : zut.DK.Items) in.DK.push_back({item.Text, item.Checked});
  for (const auto& item : zut.SM.Items) in.SM.push_back({item.Text, item.Checked});
  in.NetworkInstall = zut.min;
  in.LaunchChosen = zut.Choices.RadioButton1.Checked;
  in.Title = title;
  TWizardInstallPage page(zut);
  // Set before the run starts, because showing the progress layout is the first thing it does to
  // the page.
  page.OnProgressLayout = progressLayout;
  TInstallOutcome outcome = RunInstallation(settings, in, page, zut.Shortcuts1);
  // Too little space is found before anything is changed, so the wizard stays open for another
  // try. After a successful run neither branch applies: the run has already closed the wizard
  // through the page.
  if (outcome.NoDiskSpace) {
    // Another folder, perhaps on another drive, may fit: back to where the user chose it.
    Platform().MessageBox(outcome.Failure, title, mbOK | mbIconError);
    zut.SetPageIndex(wpDestination);
  } else if (outcome.RolledBack) {
    Platform().MessageBox(RollbackMessage(outcome), title, mbOK | mbIconError);
    zut.CloseWizard();
  }
  return outcome;
}

}  // namespace zut
