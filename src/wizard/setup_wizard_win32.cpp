/*
 * Shows the wizard's state in a Win32 window and passes the user's input back. The controls of all
 * pages are created once as children of one window, and StateChanged copies the state from Logic
 * into them and shows those of the current page. Input goes the other way: simple fields are
 * written straight into Logic, while buttons and choices call its handlers through Forward.
 * ShowModal prepares fonts and icons first, because the creation functions use them.
 */
#include "wizard/setup_wizard_win32.h"

#include "ui/icons.h"

namespace zut {

namespace {

constexpr int kClientWidth = 433, kClientHeight = 263;
// 263 - 30 = 233, so the bar's buttons, 4 pixels lower, start at 237.
constexpr int kBarTop = kClientHeight - 30;  // Panel1: 30 pixels, aligned to the bottom
// Pages are numbered from 0, so -1 can never equal the current page.
constexpr int kAlways = -1;                  // not on a page: the button bar

enum : int {
  idCancel = 100,
  idBack,
  idNext,
  idInstall,
  idMemo1,
  idMemo3,
  idDecline,
  idAccept,
  idMemo2,
  idBrowse,
  idCreateFolder,
  idFolders,
  idCheckBox1,
  idCheckBox2,
  idDK,
  idSM,
  idFull,
  idMin,
  idRadioButton1,
  idRadioButton2,
  idReboot,
  idMemo4,
};

// Makes a copy, so the control shares no items with the logic's list.
std::vector<ui::TCheckListBox::TItem> ItemsOf(const TCheckListState& list) {
  std::vector<ui::TCheckListBox::TItem> r;
  for (const auto& item : list.Items) r.push_back({item.Text, item.Checked});
  return r;
}

}  // namespace

TZUTWindow::TZUTWindow(TZUT& logic, ui::TWindow& owner) : Logic(logic), Owner(owner) {
  OnCloseRequest = [this] {
    // During the installation run the run itself closes the wizard at its end.
    if (!Installing) Forward([this] { Logic.CloseWizard(); });
  };
}

TZUTWindow::~TZUTWindow() {
  // Detached before the handle goes, so the logic cannot call a window being destroyed. The test
  // keeps a View that has since been set to another window.
  if (Logic.View == this) Logic.View = nullptr;
  DestroyHandle();
}

void TZUTWindow::ShowModal() {
  ui::TCreateParams p;
  p.ClassName = "TZUT";
  p.Caption = Logic.Caption;
  // A tool window: a title bar with the close box only.
  p.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;
  ui::CenterOnScreen(p, kClientWidth, kClientHeight);
  p.Parent = Owner.Handle();
  // Needed before the window exists, since OnCreate hands the fonts and icons to the controls.
  Font = ui::MakeFont("MS Sans Serif", 8);
  HeadingFont = ui::MakeFont("Times New Roman", 16);
  // Icons are kept from an earlier showing. This one is a shared system icon, which must not be
  // destroyed.
  if (!WarningIcon) WarningIcon = LoadIconW(nullptr, IDI_WARNING);
  if (!DiskIcon) DiskIcon = ui::MakeFloppyIcon(false);
  Logic.View = this;
  ui::TModalWindow::ShowModal(p, [this] {
    StateChanged();
    Logic.FormShow();
    // FormShow repaints before it has quite finished; this shows what changed after that.
    StateChanged();
    // Next is the first choice for the keyboard, and the call after it moves the focus on if Next
    // cannot take it.
    next.SetFocus();
    KeepFocusUsable();
  });
}

bool TZUTWindow::OnCreate() {
  // The controls exist, each on its page, before the window shows: whoever sees the window
  // finds its controls.
  CreateControls();
  StateChanged();
  return false;
}

void TZUTWindow::CreateControls() {
  const HWND h = Handle();
  HFONT f = Font.Get();
  // A second showing creates the controls again; without this they would be listed twice.
  Pages.clear();
  // The pages, in tab order, then the button bar.
  CreateWarningPage(h, f);
  CreateLicencePage(h, f);
  CreateDestinationPage(h, f);
  CreateFoldersPage(h, f);
  CreateInstallTypePage(h, f);
  CreateReadyPage(h, f);
  CreateInstallPage(h, f);
  CreateButtonBar(h, f);
}

// Only the address is kept, so the control must live as long as its entry. StateChanged reads
// these pairs to decide what is visible.
void TZUTWindow::AddToPage(ui::TControl& control, int page) { Pages.emplace_back(&control, page); }

void TZUTWindow::CreateWarningPage(HWND h, HFONT f) {
  OnPage(Image1, wpWarning).Create(h, WarningIcon, 16, 16);
  OnPage(Memo1, wpWarning)
      .Create(h, idMemo1, 64, 16, 361, 200, f, {false, true, false, false, false});
  Memo1.SetLines(SplitLines(kWarningNotice));
}

void TZUTWindow::CreateLicencePage(HWND h, HFONT f) {
  OnPage(Label3, wpLicence)
      .Create(h,
              "Click on Accept to continue with install process. pgdn/pgup to view License "
              "information.",
              8, 6, f, 417, 28);
  OnPage(Memo3, wpLicence).Create(h, idMemo3, 8, 36, 417, 128, f, {true, true, true, true, true});
  OnPage(Page2Line, wpLicence).Create(h, 8, 170, 417);
  OnPage(Label4, wpLicence)
      .Create(h,
              "You must select Accept or Decline to Continue with installation. if you accept "
              "License then click Accept!",
              8, 178, f, 250, 40);
  OnPage(decline, wpLicence).Create(h, idDecline, "Decline", 270, 184, 75, 25, f);
  OnPage(accept, wpLicence).Create(h, idAccept, "Accept", 350, 184, 75, 25, f);

  // These two are the way off this page while Next is disabled: acceptClick moves on, declineClick
  // closes the wizard.
  accept.OnClick = [this] { Forward([this] { Logic.acceptClick(); }); };
  decline.OnClick = [this] { Forward([this] { Logic.declineClick(); }); };
}

void TZUTWindow::CreateDestinationPage(HWND h, HFONT f) {
  OnPage(Image2, wpDestination).Create(h, DiskIcon.Get(), 20, 20);
  OnPage(Memo2, wpDestination)
      .Create(h, idMemo2, 72, 8, 353, 136, f, {false, false, true, false, false});
  Memo2.SetLines(SplitLines(kDestinationNotice));
  OnPage(GroupBox1, wpDestination).Create(h, " Destination  Directory ", 72, 150, 265, 56, f);
  OnPage(Label1, wpDestination).Create(h, Logic.Label1, 84, 174, f, 245, 16);
  OnPage(browse, wpDestination).Create(h, idBrowse, "Browse", 350, 172, 75, 25, f);

  browse.OnClick = [this] { Forward([this] { Logic.browseClick(); }); };
}

void TZUTWindow::CreateFoldersPage(HWND h, HFONT f) {
  OnPage(RxLabel1, wpFolders).Create(h, "Create Folder's and Shortcuts.", 8, 4, HeadingFont.Get());
  OnPage(Label5, wpFolders).Create(h, "Program Folder:", 8, 38, f);
  OnPage(CreateFolder, wpFolders).Create(h, idCreateFolder, "", 8, 54, 200, 20, f, true);
  OnPage(Folders, wpFolders).Create(h, idFolders, 8, 78, 200, 96, f);
  OnPage(CheckBox1, wpFolders)
      .Create(h, idCheckBox1, "Add Folder to Start Menu", 8, 180, 200, 17, f);
  OnPage(CheckBox2, wpFolders).Create(h, idCheckBox2, "Add Folder to Desktop", 8, 200, 200, 17, f);
  OnPage(Label6, wpFolders).Create(h, "Add Shortcut to Desktop?", 222, 38, f);
  OnPage(DK, wpFolders).Create(h, idDK, 222, 54, 203, 72, f);
  OnPage(Label7, wpFolders).Create(h, "Add Shortcut to Startmenu?", 222, 132, f);
  OnPage(SM, wpFolders).Create(h, idSM, 222, 148, 203, 72, f);

  // Typing, selections and ticks on this page go into Logic at once. StateChanged writes Logic's
  // values back into the controls, so input not yet stored there would be lost at the next
  // refresh.
  CreateFolder.OnChange = [this] { Logic.CreateFolder = CreateFolder.Text(); };
  Folders.OnSelect = [this] { Logic.Folders.ItemIndex = Folders.ItemIndex(); };
  Folders.OnDoubleClick = [this] {
    // Stored before the handler is called, because FoldersDblClick reads the index from Logic.
    Logic.Folders.ItemIndex = Folders.ItemIndex();
    Forward([this] { Logic.FoldersDblClick(); });
  };
  CheckBox1.OnClick = [this] { Logic.CheckBox1 = CheckBox1.Checked(); };
  CheckBox2.OnClick = [this] { Logic.CheckBox2 = CheckBox2.Checked(); };
  auto toggle = [](TCheckListState& list) {
    // The captured reference is to Logic's own list, not to a local, so it stays valid after
    // toggle returns. An index outside the list is ignored.
    return [&list](int index, bool checked) {
      if (index >= 0 && index < static_cast<int>(list.Items.size()))
        list.Items[static_cast<size_t>(index)].Checked = checked;
    };
  };
  DK.OnToggle = toggle(Logic.DK);
  SM.OnToggle = toggle(Logic.SM);
}

void TZUTWindow::CreateInstallTypePage(HWND h, HFONT f) {
  OnPage(RxLabel3, wpInstallType)
      .Create(h, "What type of install to Execute", 8, 4, HeadingFont.Get());
  OnPage(full, wpInstallType)
      .Create(h, idFull, "Full Install ( All Files will be installed )", 24, 70, 390, 20, f, true);
  OnPage(min, wpInstallType)
      .Create(h, idMin, "Only Files need to run from Network will be installed", 24, 100, 390, 20,
              f, false);

  // Both flags are set together, here and in the handler below, so that exactly one of them is
  // true.
  full.OnClick = [this] {
    Forward([this] {
      Logic.full = true;
      Logic.min = false;
    });
  };
  min.OnClick = [this] {
    Forward([this] {
      Logic.min = true;
      Logic.full = false;
    });
  };
}

void TZUTWindow::CreateReadyPage(HWND h, HFONT f) {
  OnPage(RxLabel2, wpReady)
      .Create(h, "Ready to Start Installing Software", 8, 4, HeadingFont.Get());
  OnPage(RadioButton1, wpReady)
      .Create(h, idRadioButton1, "Launch Program after installed", 8, 44, 210, 17, f, true);
  OnPage(Label2, wpReady).Create(h, Logic.Label2, 26, 62, f, 192, 16);
  OnPage(RadioButton2, wpReady)
      .Create(h, idRadioButton2, "Return to Windows after installed", 8, 84, 210, 17, f, false);
  OnPage(reboot, wpReady)
      .Create(h, idReboot, "Re Boot Windows After installed", 8, 106, 210, 17, f, false);
  OnPage(Memo4, wpReady).Create(h, idMemo4, 226, 44, 199, 172, f, {true, false, true, false, true});

  // The click only passes the choice to Choices.Check; StateChanged then copies the resulting
  // checks of all three controls back, whichever was clicked.
  RadioButton1.OnClick = [this] {
    Forward([this] { Logic.Choices.Check(Logic.Choices.RadioButton1); });
  };
  RadioButton2.OnClick = [this] {
    Forward([this] { Logic.Choices.Check(Logic.Choices.RadioButton2); });
  };
  reboot.OnClick = [this] { Forward([this] { Logic.Choices.Check(Logic.Choices.reboot); }); };
}

void TZUTWindow::CreateInstallPage(HWND h, HFONT f) {
  // The run shrinks the wizard to a strip of about a hundred client pixels: all of it fits there.
  OnPage(source, wpInstall).Create(h, Logic.source, 16, 10, f, 401, 16);
  OnPage(Dest, wpInstall).Create(h, Logic.Dest, 16, 32, f, 401, 16);
  // The lowest control of the page: it ends at 58 + 18 = 76, within the strip.
  OnPage(ProgressBar1, wpInstall).Create(h, 16, 58, 401, 18);
  // Forgets what an earlier window's bar showed. Otherwise StateChanged could find no difference
  // and leave the new bar without its range or position.
  ShownProgress = TProgressBarState{};
}

void TZUTWindow::CreateButtonBar(HWND h, HFONT f) {
  OnPage(Panel1Line, kAlways).Create(h, 0, kBarTop, kClientWidth);
  OnPage(cancel, kAlways)
      .Create(h, idCancel, "&Cancel", ui::TGlyph::glCancel, 4, kBarTop + 4, 80, 23, f);
  OnPage(back, kAlways).Create(h, idBack, "&Back", ui::TGlyph::glBack, 181, kBarTop + 4, 80, 23, f);
  OnPage(next, kAlways).Create(h, idNext, "&Next", ui::TGlyph::glNext, 264, kBarTop + 4, 80, 23, f);
  OnPage(install, kAlways)
      .Create(h, idInstall, "&Install", ui::TGlyph::glInstall, 347, kBarTop + 4, 82, 23, f);

  cancel.OnClick = [this] { Forward([this] { Logic.cancelClick(); }); };
  back.OnClick = [this] { Forward([this] { Logic.backClick(); }); };
  next.OnClick = [this] { Forward([this] { Logic.nextClick(); }); };
  install.OnClick = [this] {
    // A failed run raises through here to the error box; the close box works again after it.
    struct TRunning {
      bool& Flag;
      explicit TRunning(bool& flag) : Flag(flag) { Flag = true; }
      ~TRunning() { Flag = false; }
    } running(Installing);
    Forward([this] { Logic.installClick(); });
  };
}

// Puts the current text into the memo before counting, as the control may still hold an older one.
// A single stored line that wraps onto three rows counts as 3 here, so LicenceStep keeps the page,
// where the stored count would give 1.
int TZUTWindow::Memo3LineCount() {
  if (!Memo3.Handle()) return static_cast<int>(Logic.Memo3.size());
  Memo3.SetLines(Logic.Memo3);
  return Memo3.LineCount();
}

void TZUTWindow::StateChanged() {
  // Next is created after the controls of all pages, so its handle shows that they exist. Earlier
  // calls have nothing to update.
  if (!HandleAllocated() || !next.Handle()) return;
  const int page = Logic.PageIndex();
  for (auto& [control, on] : Pages) {
    // With page 2 current, controls tagged 2 are shown and those tagged 1 hidden, while the button
    // bar follows Panel1. Visibility is set only where it differs, which spares needless redrawing
    // during the run.
    const bool visible = on == kAlways ? Logic.Panel1.Visible : on == page;
    if (control->Visible() != visible) control->SetVisible(visible);
  }
  // Must come after the loop, which shows the whole bar including Install; this applies each
  // button's own Visible, and so hides Install where the logic wants it hidden.
  auto button = [&](ui::TControl& c, const TControlState& s) {
    if (c.Enabled() != s.Enabled) c.SetEnabled(s.Enabled);
    const bool visible = s.Visible && Logic.Panel1.Visible;
    if (c.Visible() != visible) c.SetVisible(visible);
  };
  button(cancel, Logic.cancel);
  button(back, Logic.back);
  button(next, Logic.next);
  button(install, Logic.install);

  Memo3.SetLines(Logic.Memo3);
  Label1.SetCaption(Logic.Label1);
  CreateFolder.SetText(Logic.CreateFolder);
  Folders.SetItems(Logic.Folders.Items);
  Folders.SetItemIndex(Logic.Folders.ItemIndex);
  CheckBox1.SetChecked(Logic.CheckBox1);
  CheckBox2.SetChecked(Logic.CheckBox2);
  DK.SetCheckItems(ItemsOf(Logic.DK));
  SM.SetCheckItems(ItemsOf(Logic.SM));
  full.SetChecked(Logic.full);
  min.SetChecked(Logic.min);
  const TEndChoices& c = Logic.Choices;
  RadioButton1.SetChecked(c.RadioButton1.Checked);
  RadioButton1.SetEnabled(c.RadioButton1.Enabled);
  RadioButton2.SetChecked(c.RadioButton2.Checked);
  reboot.SetChecked(c.reboot.Checked);
  // The loop has shown the box with its page, and this applies the choice's own Visible. On other
  // pages it would bring the box up where it does not belong.
  if (page == wpReady) reboot.SetVisible(c.reboot.Visible);
  Label2.SetCaption(Logic.Label2);
  Memo4.SetLines(Logic.Memo4);
  source.SetCaption(Logic.source);
  Dest.SetCaption(Logic.Dest);
  const TProgressBarState& p = Logic.ProgressBar1;
  // Range before position, because a progress bar cuts a position to its range: with Max going
  // from 100 to 500 and Position to 300, the other order would stop at 100.
  if (p.Min != ShownProgress.Min || p.Max != ShownProgress.Max) ProgressBar1.SetRange(p.Min, p.Max);
  if (p.Position != ShownProgress.Position) ProgressBar1.SetPosition(p.Position);
  ShownProgress = p;
  // Last, since the changes above may have disabled or hidden the focused control.
  KeepFocusUsable();
}

void TZUTWindow::KeepFocusUsable() {
  // A button that was just disabled or hidden (Next on the summary page) must not keep the
  // keyboard focus, or the keyboard would reach nothing.
  const HWND focus = GetFocus();
  if (focus && IsChild(Handle(), focus) && IsWindowVisible(focus) && IsWindowEnabled(focus)) return;
  // Focus is moved only while this window is the active one, so it is not taken from a message box
  // or another program.
  if (GetActiveWindow() != Handle()) return;
  // Tried in this order. On the summary page Next is disabled, so Install gets the focus; on the
  // licence page Install is hidden as well, so Accept does.
  ui::TControl* const candidates[] = {&next, &install, &accept, &back, &cancel};
  for (ui::TControl* c : candidates)
    if (c->Handle() && IsWindowVisible(c->Handle()) && IsWindowEnabled(c->Handle())) {
      c->SetFocus();
      return;
    }
}

}  // namespace zut
