// The uninstaller's progress window: what is being removed and how far the removal has come.
#pragma once

#include <windows.h>

#include <string>

#include "ui/child_controls.h"
#include "ui/window.h"

namespace zut {

class TUninstallProgressWindow : public ui::TWindow {
 public:
  // Shows the window centred on the screen, with "Removing <header>...".
  void Open(const std::string& header);
  // One step of the removal: the item about to go, and the bar at done of total.
  void Show(int done, int total, const std::string& item);

 protected:
  bool OnCreate() override;
  // The removal cannot be stopped half way: the close box does nothing.
  bool OnClose() override { return true; }

 private:
  ui::TLabel Title, Item;
  ui::TProgressBar Bar;
  std::string Header;
};

}  // namespace zut
