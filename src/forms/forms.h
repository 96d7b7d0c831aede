// The forms' common base as their logic sees them. The preparation dialog lives in prepare/, the
// wizard and the directory dialog in wizard/, the main screen in app/.
#pragma once

#include <cstdint>
#include "common/event.h"
#include <string>

#include "forms/control_state.h"

namespace zut {

// The application's title: the task-bar button and the caption of plain message boxes.
extern const char* const kApplicationTitle;

// Modal results, with the values of the GUI library.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2;

// The window side of a form. The Win32 view implements it; headless runs have none.
class TFormWindow {
 public:
  virtual ~TFormWindow() = default;
  // Displays the form modally over the others and returns once the form has asked to close.
  // Runs the form's FormShow when the window is up.
  virtual void ShowModal() = 0;
  // Ends the modal run (called from inside it).
  virtual void EndModal() = 0;
};

class TForm {
 public:
  explicit TForm(std::string name, std::string caption = {})
      : Name(std::move(name)), Caption(std::move(caption)) {}
  virtual ~TForm() = default;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string Name;
  std::string Caption;
  int ModalResult = mrNone;
  // Assigned handlers run when the form is shown (tests and the later dialogs hook in here).
  TEvent<void()> OnShow;
  TFormWindow* Window = nullptr;

  // Shows the form modally; returns its modal result once it has closed.
  int ShowModal();
  // Asks a modal form to close; nothing when it is not showing.
  void Close();
  // Frees the form's window once its modal run is over; the logic object stays.
  void Release() { Released = true; }

  bool Modal() const { return InModal; }
  bool IsReleased() const { return Released; }
  int ShowCount() const { return Shown; }

  virtual void FormShow();

 private:
  bool InModal = false;
  bool Released = false;
  int Shown = 0;
};

}  // namespace zut
