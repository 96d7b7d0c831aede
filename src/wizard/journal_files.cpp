/*
 * Small file operations that go through the TPlatform they are given and report failure as false.
 * A file handle closes when its owner is reset or leaves scope, and the copy relies on that before
 * it deletes or marks its target.
 */
#include "wizard/journal_files.h"

#include <memory>
#include <vector>

namespace zut {

bool PathExists(TPlatform& os, const std::string& path) {
  return os.GetFileAttributes(path) != faInvalid;
}

bool DeleteEvenReadOnly(TPlatform& os, const std::string& path) {
  if (!PathExists(os, path)) return true;
  // Windows refuses to delete a read-only file, so the attributes are reset first; only the
  // delete's result counts.
  os.SetFileAttributes(path, faNormal);
  return os.DeleteFile(path);
}

bool ReadFileDate(TPlatform& os, const std::string& path, int32_t& date) {
  auto s = os.OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyNone,
                       TFileDisposition::fdOpenExisting);
  return s && s->GetDosDateTime(date);
}

bool WriteFileDate(TPlatform& os, const std::string& path, int32_t date) {
  auto s = os.OpenFile(path, TFileAccess::faWrite, TFileShare::fsExclusive,
                       TFileDisposition::fdOpenExisting);
  return s && s->SetDosDateTime(date);
}

bool CopyAsItIs(TPlatform& os, const std::string& from, const std::string& to) {
  const uint32_t attributes = os.GetFileAttributes(from);
  int32_t date = 0;
  {
    auto in = os.OpenFile(from, TFileAccess::faRead, TFileShare::fsDenyNone,
                          TFileDisposition::fdOpenExisting);
    if (!in || !in->GetDosDateTime(date)) return false;
    auto out = os.OpenFile(to, TFileAccess::faWrite, TFileShare::fsExclusive,
                           TFileDisposition::fdCreateAlways);
    if (!out) return false;
    std::vector<uint8_t> buffer(8192);
    bool ok = true;
    for (;;) {
      const int32_t got = in->Read(buffer.data(), static_cast<int32_t>(buffer.size()));
      if (got < 0 || (got > 0 && out->Write(buffer.data(), got) != got)) {
        ok = false;
        break;
      }
      if (got == 0) break;
    }
    // The date is set after the last write, which would otherwise stamp a new one. On failure the
    // exclusive handle must close before the partial copy can be deleted.
    if (!ok || !out->SetDosDateTime(date)) {
      out.reset();
      os.DeleteFile(to);
      return false;
    }
  }
  // Attributes come last, with both handles closed; a copy that cannot take them is removed.
  if (attributes == faNormal || os.SetFileAttributes(to, attributes)) return true;
  DeleteEvenReadOnly(os, to);
  return false;
}

}  // namespace zut
