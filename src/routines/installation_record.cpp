/*
 * Streams a file through SHA-256 in pieces of 1024 bytes, and answers a failed open, seek or read
 * with an empty text.
 */
#include "routines/installation_record.h"

#include "common/sha256.h"
#include "platform/platform.h"

namespace zut {

std::string FileSha256Text(const std::string& path) {
  auto f = Platform().OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                               TFileDisposition::fdOpenExisting);
  return f ? StreamSha256Text(*f) : "";
}

std::string StreamSha256Text(TFileStream& file) {
  if (file.Seek(0, TSeekOrigin::soBeginning) != 0) return "";
  TSha256 h;
  uint8_t buffer[1024];  // the release programs carry no stack probes: small frames only
  for (;;) {
    const int32_t got = file.Read(buffer, sizeof buffer);
    if (got < 0) return "";
    // A file without bytes still gets the digest of empty input, so an empty text does mean
    // failure.
    if (got == 0) return Sha256Text(h.Final());
    h.Update(buffer, static_cast<size_t>(got));
  }
}

}  // namespace zut
