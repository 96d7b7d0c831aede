// The run log asked for on the command line (/LOG=file): plain-text lines, one for each thing the
// run writes, asks or fails at, and the exit code last. Each line reaches the file as it is
// written, so a run that ends abruptly still leaves its record. Without a log file every call is
// a no-op, so the steps write their lines unconditionally.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/stream.h"

namespace zut {

class TRunLog {
 public:
  // Starts the log: a new file, or the end of an existing one when appending (a second process
  // of the same run). False when the file cannot be written; the log stays inert then.
  bool Open(const std::string& path, bool append = false);
  void Close();
  bool Active() const { return File != nullptr; }
  const std::string& Path() const { return FilePath; }

  // One line of the parts joined: RunLog().Line({"File: ", path}) (no strings made at the call).
  void Line(std::initializer_list<std::string_view> parts);

 private:
  std::unique_ptr<TFileStream> File;
  std::string FilePath;
};

// The log of this process.
TRunLog& RunLog();

}  // namespace zut
