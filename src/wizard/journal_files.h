// The file steps the installation journal takes itself: backups by copy, dates read and set, and
// deletes that also take read-only files (its own files and backups).
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zut {

bool PathExists(TPlatform& os, const std::string& path);
// Deletes a file even when it is read-only; true when it is gone (or was never there).
bool DeleteEvenReadOnly(TPlatform& os, const std::string& path);
bool ReadFileDate(TPlatform& os, const std::string& path, int32_t& date);
bool WriteFileDate(TPlatform& os, const std::string& path, int32_t date);
// A copy that looks as the original does: bytes, date and attributes; nothing left on failure.
bool CopyAsItIs(TPlatform& os, const std::string& from, const std::string& to);

}  // namespace zut
