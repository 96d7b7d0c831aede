// The platform contract, checked the same way against every backend. Each backend's test program
// supplies MakeConformanceBackend: the backend and an empty scratch folder for one test.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace zut {

class TConformanceBackend {
 public:
  virtual ~TConformanceBackend() = default;
  virtual TPlatform& Backend() = 0;
  // Reads a link back where the backend has links (outside the platform interface).
  virtual bool ReadShellLink(const std::string&, TShellLink&) { return false; }
  std::string Root;  // an empty scratch folder, full path without a trailing backslash
  bool HasRegistry = true;
  bool HasShellLinks = true;
  bool RenamesFolders = true;
};

std::unique_ptr<TConformanceBackend> MakeConformanceBackend();

}  // namespace zut
