#include "forms/forms.h"

namespace zut {

const char* const kApplicationTitle = "ZUT - Setup";

int TForm::ShowModal() {
  ModalResult = mrNone;
  InModal = true;
  ++Shown;
  if (Window) {
    Window->ShowModal();
  } else {
    // Headless: no loop to wait in; the form's show handler decides everything.
    FormShow();
  }
  InModal = false;
  if (ModalResult == mrNone) ModalResult = mrCancel;
  return ModalResult;
}

void TForm::Close() {
  if (!InModal) return;
  if (ModalResult == mrNone) ModalResult = mrCancel;
  InModal = false;
  if (Window) Window->EndModal();
}

void TForm::FormShow() {
  if (OnShow) OnShow();
}

}  // namespace zut
