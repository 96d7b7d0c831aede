// Program start: the application's title and the four forms, created in their fixed order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "app/main_setup.h"
#include "prepare/unzip.h"
#include "wizard/directory_dialog.h"
#include "wizard/setup_wizard.h"

namespace zut {

class TSetupApplication {
 public:
  // Title of the task-bar button and the caption of plain message boxes.
  std::string Title;

  std::unique_ptr<TMainSetup> MainSetup;
  std::unique_ptr<TForm3> Form3;
  std::unique_ptr<TZUT> ZUT;
  std::unique_ptr<TUnzip> Unzip;
  // The wizard window's move to the progress strip when the installation starts.
  std::function<void()> OnProgressLayout;

  void Initialize();
  // Creates the forms (each runs its creation handler); the first one is the main form.
  void CreateForms();
  // Every form in creation order.
  const std::vector<TForm*>& Forms() const { return Created; }
  TMainSetup& MainForm() { return *MainSetup; }

 private:
  std::vector<TForm*> Created;
};

}  // namespace zut
