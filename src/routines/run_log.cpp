#include "routines/run_log.h"

#include "platform/platform.h"

namespace zut {

bool TRunLog::Open(const std::string& path, bool append) {
  Close();
  // Readable by others while the run goes on: a deployment tool may watch it.
  File = Platform().OpenFile(
      path, TFileAccess::faWrite, TFileShare::fsDenyNone,
      append ? TFileDisposition::fdOpenExisting : TFileDisposition::fdCreateAlways);
  if (!File && append)
    File = Platform().OpenFile(path, TFileAccess::faWrite, TFileShare::fsDenyNone,
                               TFileDisposition::fdCreateAlways);
  if (!File) return false;
  if (File->Seek(0, TSeekOrigin::soEnd) < 0) {
    File.reset();
    return false;
  }
  FilePath = path;
  return true;
}

void TRunLog::Close() {
  File.reset();
  FilePath.clear();
}

void TRunLog::Line(std::initializer_list<std::string_view> parts) {
  if (!File) return;
  std::string line;
  for (std::string_view part : parts) line += part;
  line += "\r\n";
  // A log that cannot be written any more must not stop the run it records.
  if (File->Write(line.data(), static_cast<int32_t>(line.size())) !=
      static_cast<int32_t>(line.size()))
    File.reset();
}

TRunLog& RunLog() {
  static TRunLog log;
  return log;
}

}  // namespace zut
