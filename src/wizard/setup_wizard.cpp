/*
 * Holds the wizard's behaviour apart from its window: handlers change the page and the public
 * control fields, and the view shows them. FormShow fills the fields from Settings, the Next and
 * Back handlers step through the pages and skip those that do not apply, and installClick hands
 * over to OnInstall. Moves go through SetPageIndex, which runs Notebook1PageChanged before the
 * handler sets its own button states. It also works without a View or Settings.
 */
#include "wizard/setup_wizard.h"

#include <memory>
#include <vector>

#include "common/text.h"
#include "config/install_entries.h"
#include "platform/platform.h"
#include "routines/file_routines.h"

namespace zut {

const char* const kWarningNotice =
    "It is strongly recommended that you exit all Windows\r\n"
    "programs before running this Setup program.\r\n"
    "\r\n"
    "Click Cancel to quit Setup and then close any programs\r\n"
    "you have running, re-booting if necessary. Click Next\r\n"
    "to continue with the Setup program.\r\n"
    "\r\n"
    "WARNING: This program is protected by copyright law\r\n"
    "and international treaties. Unauthorized reproduction\r\n"
    "or distribution of this program, or any portion of it,\r\n"
    "may result in severe civil and criminal penalties, and\r\n"
    "will be prosecuted to the maximum extent possible\r\n"
    "under the law.";

const char* const kBuiltInLicence =
    "SOFTWARE LICENSE AGREEMENT\r\n"
    "\r\n"
    "Please read this agreement carefully before installing the software.\r\n"
    "By installing or using the software you agree to be bound by its terms.\r\n"
    "If you do not agree, click Decline and do not install the software.\r\n"
    "\r\n"
    "1. GRANT OF LICENSE. You may install and use one copy of the software\r\n"
    "on one computer at a time.\r\n"
    "\r\n"
    "2. COPYRIGHT. The software is owned by its authors and is protected by\r\n"
    "copyright law and international treaty provisions. You may make one\r\n"
    "copy of the software solely for backup or archival purposes.\r\n"
    "\r\n"
    "3. RESTRICTIONS. You may not rent, lease or lend the software. You may\r\n"
    "not reverse engineer, decompile or disassemble the software, except\r\n"
    "where the law expressly permits it.\r\n"
    "\r\n"
    "4. TRANSFER. You may transfer the software and this agreement to another\r\n"
    "party who agrees to its terms; you must then keep no copies.\r\n"
    "\r\n"
    "5. TERMINATION. This license ends if you fail to comply with its terms.\r\n"
    "You must then destroy all copies of the software.\r\n"
    "\r\n"
    "6. NO WARRANTY. The software is provided \"as is\", without warranty of\r\n"
    "any kind, either express or implied, including but not limited to the\r\n"
    "implied warranties of merchantability and fitness for a purpose.\r\n"
    "\r\n"
    "7. LIMITATION OF LIABILITY. In no event shall the authors be liable for\r\n"
    "any damages whatsoever arising out of the use of or inability to use\r\n"
    "the software, even if advised of the possibility of such damages.\r\n"
    "\r\n"
    "8. GENERAL. This agreement is the entire agreement between you and the\r\n"
    "authors concerning the software.";

const char* const kDestinationNotice =
    "Setup will now install Software into the following directory\r\n"
    "\r\n"
    "To install to this directory, click next.\r\n"
    "\r\n"
    "To install to different directory, click browse and select \r\n"
    "another\r\n"
    "directory.\r\n"
    "\r\n"
    "you can choose not to install by clicking cancel.";

TZUT::TZUT() : TForm("ZUT", "ZUT32 - Setup"), Memo3(SplitLines(kBuiltInLicence)) {
  install.Visible = false;
  Choices.Check(Choices.reboot);
}

void TZUT::SetPageIndex(int index) {
  if (index < 0 || index >= kWizardPageCount || index == Page) return;
  // Stored before the handler runs, because Notebook1PageChanged decides by the new page.
  Page = index;
  Notebook1PageChanged();
}

// Page starts as wpInstall, so this counts as a change and the page handler runs, which turns Back
// off.
void TZUT::FormCreate() { SetPageIndex(wpWarning); }

void TZUT::Notebook1PageChanged() {
  back.Enabled = Page != wpWarning;
  if (Page != wpFolders) return;
  // Entering the shortcut page rebuilds both lists with every item checked.
  DK.Clear();
  SM.Clear();
  if (Settings) {
    // One entry can land in both lists, in one or in neither, by its two flags. Ticks the user
    // removed come back whenever the page is entered again, also when coming back from a later
    // page.
    for (const std::string& entry : Settings->DesktopList) {
      const TShortcutEntry shortcut = ParseShortcutEntry(entry);
      if (FlagIsSet(shortcut.DesktopFlag)) DK.Add(shortcut.Name);
      if (FlagIsSet(shortcut.StartMenuFlag)) SM.Add(shortcut.Name);
    }
  }
  for (auto* list : {&DK, &SM})
    for (auto& item : list->Items) item.Checked = true;
}

int TZUT::Memo3LineCount() {
  // The window counts lines after word wrap; without a window the stored lines are counted.
  if (View) return View->Memo3LineCount();
  return static_cast<int>(Memo3.size());
}

// Install takes over from Next on the summary page. Callers move to wpReady first, and the summary
// is filled at that moment, so it shows the destination and folder chosen last.
void TZUT::ReadyStep() {
  install.Visible = true;
  next.Enabled = false;
  FillSummary();
}

// The licence page stays only when there is a licence to read: then the wizard waits for Accept or
// Decline; without one it passes on to the page beyond, in the direction it was going.
void TZUT::LicenceStep(int pageBeyond) {
  // Fewer than two lines count as no licence. With an empty memo, Next on the warning page ends at
  // wpDestination and Back from there ends at wpWarning.
  if (Memo3LineCount() >= 2) {
    back.Enabled = true;
    next.Enabled = false;
  } else {
    SetPageIndex(pageBeyond);
  }
}

void TZUT::FillSummary() {
  Memo4 = {"Install to:", "  " + Label1, "", "Folders:" + CreateFolder, "  "};
}

// Steps one page on, then skips pages that do not apply. The buttons are reset before the switch
// so that LicenceStep and ReadyStep can override them. With no program folder and no workstation
// prompt, Next on wpDestination (2) enters wpFolders (3), jumps to wpReady (5) and calls
// ReadyStep; with the prompt it stops at wpInstallType (4).
void TZUT::nextClick() {
  SetPageIndex(Page + 1);
  back.Enabled = next.Enabled = true;
  install.Visible = false;
  const bool noProgramFolder = !Settings || Settings->ProgramFolder.empty();
  const bool workStation = Settings && Settings->WorkStationPrompt;
  switch (Page) {
    case wpLicence:
      LicenceStep(wpDestination);
      break;
    case wpFolders:
      if (noProgramFolder) {
        if (workStation) {
          SetPageIndex(wpInstallType);
        } else {
          SetPageIndex(wpReady);
          ReadyStep();
        }
      }
      break;
    case wpInstallType:
      if (!workStation) {
        SetPageIndex(wpReady);
        ReadyStep();
      }
      break;
    case wpReady:
      ReadyStep();
      break;
    default:
      break;
  }
}

// Mirrors the skips of nextClick. From wpReady (5) it enters wpInstallType (4); without the
// workstation prompt it goes on to wpFolders (3), or to wpDestination (2) when there is no program
// folder either. Back is not set here, as the page handler turns it off on wpWarning.
void TZUT::backClick() {
  SetPageIndex(Page - 1);
  next.Enabled = true;
  install.Visible = false;
  const bool noProgramFolder = !Settings || Settings->ProgramFolder.empty();
  const bool workStation = Settings && Settings->WorkStationPrompt;
  switch (Page) {
    case wpLicence:
      LicenceStep(wpWarning);
      break;
    case wpFolders:
      if (noProgramFolder) SetPageIndex(wpDestination);
      break;
    case wpInstallType:
      if (!workStation) SetPageIndex(noProgramFolder ? wpDestination : wpFolders);
      break;
    default:
      break;
  }
}

void TZUT::acceptClick() {
  // LicenceStep had turned Next off; both buttons must work again on the destination page.
  back.Enabled = next.Enabled = true;
  SetPageIndex(Page + 1);
}

void TZUT::declineClick() { CloseWizard(); }

void TZUT::cancelClick() {
  // Cleared before closing, so whoever reads Choices afterwards finds no restart asked for.
  Choices.reboot.Checked = false;
  CloseWizard();
}

// Label1 changes only after OK, a text that differs from the old one, and Yes to the question. The
// comparison is exact, so a change of letter case asks too.
void TZUT::browseClick() {
  if (!Form3) return;
  const std::string old = Label1;
  Form3->Edit1 = old;
  if (Form3->ShowModal() != mrOk) return;
  const std::string chosen = Form3->Edit1;
  if (chosen == old) return;
  // The folder itself is made by the installation run.
  if (Platform().MessageBox("Create New Directory for Installation [" + chosen + "] ?", "Confirm",
                            mbYesNo | mbIconQuestion) == idYes)
    Label1 = chosen;
}

void TZUT::FoldersDblClick() {
  // No selection is a negative index, and the list may be empty.
  if (Folders.ItemIndex < 0 || Folders.ItemIndex >= static_cast<int>(Folders.Items.size())) return;
  CreateFolder = Folders.Items[static_cast<size_t>(Folders.ItemIndex)];
}

void TZUT::FormShow() {
  Folders.Items = Shortcuts1.FolderList;
  Folders.ItemIndex = -1;
  // Stands in for missing settings, so the code below needs no null checks. It has to live as long
  // as the reference s.
  const TSetupSettings empty;
  const TSetupSettings& s = Settings ? *Settings : empty;
  CreateFolder = s.ProgramFolder;
  Label2 = Choices.RadioButton1.Enabled ? s.LaunchProgram : std::string();
  // Drops the built-in text. When no licence file can be read the memo stays empty, and
  // LicenceStep then passes over the page.
  Memo3.clear();
  const std::string licence = s.WorkingFolder + "\\license.txt";
  if (Platform().FileExists(licence)) {
    if (auto file = Platform().OpenFile(licence, TFileAccess::faRead, TFileShare::fsDenyWrite,
                                        TFileDisposition::fdOpenExisting)) {
      std::string text;
      // On the heap: the release programs keep each stack frame well below a page.
      std::vector<char> buffer(4096);
      int32_t n = 0;
      // Zero or a negative count ends the loop; what was read up to then is still shown.
      while ((n = file->Read(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0)
        text.append(buffer.data(), static_cast<size_t>(n));
      // A memo's text ends at a zero byte.
      text = text.substr(0, text.find('\0'));
      Memo3 = SplitLines(text);
    }
  }
  min = s.WorkStationPrompt;
  full = !min;
  // An install folder given as a full path (a drive or a network share) is taken as it is:
  // joined to a root it would name no folder at all.
  const std::string& dir = s.InstallDir;
  // The parts are joined as they are, so SystemDrive has to bring its own backslash: "C:\" with
  // AddToProgramFiles set and "App" gives "C:\Program Files\App".
  Label1 = IsFullInstallDir(dir)
               ? dir
               : s.SystemDrive + (s.AddToProgramFiles ? "Program Files\\" : "") + dir;
  Repaint();
  Platform().ProcessMessages();
  TForm::FormShow();
}

void TZUT::installClick() {
  // The folder name and both ticks must be in Shortcuts1 before OnInstall is called.
  Shortcuts1.Folder = CreateFolder;
  Shortcuts1.FolderStartMenu = CheckBox1;
  Shortcuts1.FolderDesktop = CheckBox2;
  SetPageIndex(wpInstall);
  // The one place the installation run starts.
  if (OnInstall)
    OnInstall();
  else
    CloseWizard();
}

void TZUT::CloseWizard() {
  Close();
  FormClose();
}

void TZUT::FormClose() {
  Release();
  Platform().ProcessMessages();
}

void TZUT::Repaint() {
  // Does nothing without a window, so the logic can run on its own.
  if (View) View->StateChanged();
}

}  // namespace zut
