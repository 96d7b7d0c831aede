// The setup wizard: warning, licence, destination, program folder and shortcuts, kind of install,
// summary, and the page of the installation run. All its state lives in its controls, which the
// installation run and the main screen read directly.
#pragma once

#include "common/event.h"
#include <string>
#include <vector>

#include "config/setup_config.h"
#include "forms/control_state.h"
#include "forms/forms.h"
#include "wizard/directory_dialog.h"
#include "wizard/shortcuts.h"

namespace zut {

// Pages of Notebook1, by index.
enum TWizardPage : int {
  wpWarning = 0,      // page1
  wpLicence = 1,      // Page2
  wpDestination = 2,  // Page3
  wpFolders = 3,      // Page4
  wpInstallType = 4,  // installtype
  wpReady = 5,        // Page5
  wpInstall = 6,      // install
};
constexpr int kWizardPageCount = 7;

// What the logic asks of the wizard's window.
class TZUTView {
 public:
  virtual ~TZUTView() = default;
  // The lines the licence memo shows with its word wrap at its width (a last empty line does
  // not count; an empty memo has none).
  virtual int Memo3LineCount() = 0;
  // Show the controls' state now (the page, captions, checks, enabled and visible states).
  virtual void StateChanged() = 0;
};

// The texts the wizard is designed with.
extern const char* const kWarningNotice;      // Memo1
extern const char* const kBuiltInLicence;     // Memo3 until a licence file is loaded
extern const char* const kDestinationNotice;  // Memo2

class TZUT : public TForm {
 public:
  TZUT();

  // Set by the application before the first show: the main screen's settings and the
  // directory dialog.
  const TSetupSettings* Settings = nullptr;
  TForm3* Form3 = nullptr;
  TZUTView* View = nullptr;
  // The installation run; until one is set, Install closes the wizard.
  TEvent<void()> OnInstall;

  // Controls.
  TControlState cancel, back, next, install;
  TControlState Panel1;            // the button bar
  std::vector<std::string> Memo3;  // the licence
  std::string Label1;              // the destination folder
  std::string CreateFolder;        // the program folder
  TListBoxState Folders;           // existing program folders
  bool CheckBox1 = false;          // "Add Folder to Start Menu"
  bool CheckBox2 = false;          // "Add Folder to Desktop"
  TCheckListState DK, SM;          // desktop and Start Menu shortcuts
  bool full = true, min = false;   // the kind of install
  TEndChoices Choices;             // RadioButton1, RadioButton2, reboot
  std::string Label2 = "Program to Launch";
  std::vector<std::string> Memo4;  // the summary
  std::string source = "Copy Source", Dest = "Copy to";
  TProgressBarState ProgressBar1;
  TShortcuts Shortcuts1;

  int PageIndex() const { return Page; }
  // Changes the page: an index outside the pages or equal to the current one changes nothing;
  // otherwise the new page shows and Notebook1PageChanged runs before this returns.
  void SetPageIndex(int index);

  // Handlers.
  void FormCreate();
  void FormShow() override;
  void FormClose();
  void Notebook1PageChanged();
  void nextClick();
  void backClick();
  void acceptClick();
  void declineClick();
  void browseClick();
  void cancelClick();
  void installClick();
  void FoldersDblClick();
  // The close box; also what the installation run calls at its end.
  void CloseWizard();
  // Shows the controls' state now (for long steps that change them).
  void Repaint();

  int Memo3LineCount();

 private:
  void LicenceStep(int pageBeyond);
  void ReadyStep();
  void FillSummary();
  int Page = wpInstall;  // as designed; creation turns to the first page
};

}  // namespace zut
