// An installation view that shows nothing: for runs whose results are checked on the machine.
#pragma once

#include <string>

#include "wizard/install_run.h"

namespace zut {

class TNullInstallView : public TInstallView {
 public:
  void ShowProgressLayout() override {}
  void SetProgressRange(int) override {}
  void SetProgressPosition(int) override {}
  void ShowStep(const std::string&, const std::string&) override {}
  void CloseWizard() override { Closed = true; }
  bool Closed = false;
};

}  // namespace zut
