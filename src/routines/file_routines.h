// Free routines shared by the start sequence, the preparation dialog and the wizard: copying a
// file, testing attributes, opening a file through the shell, cutting a string at a character,
// and the Windows directory. They keep no state; every OS call goes through Platform().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zut {

// Size of the copy buffer of CopyFileInto.
constexpr int32_t kCopyBufferSize = 8192;

// Copies fileName into the folder destName (the source's name part is appended) or onto the file
// destName. A destination that does not exist counts as a folder. Raises:
//   EFOpenError   "Cannot open file %s"   the source, named as passed in;
//   EFCreateError "Cannot create file %s" the full destination path;
//   EReadError    "Cannot read file %s"   the source, named as passed in;
//   EWriteError   "Cannot write file %s"  the full destination path (full disk, short write).
// After a read or write error the partial destination is deleted, so a half copy never stays
// behind looking like a good one.
// name: the name the copy gets in the folder destName (empty: the source's name part).
void CopyFileInto(const std::string& fileName, const std::string& destName,
                  const std::string& name = "");

// Moves fileName to where CopyFileInto would copy it, when nothing of that name is there yet and
// the platform can rename it there (on one volume that costs no copying). The moved file then
// looks as a copy would: normal attributes, written now, and the access its new folder gives
// (not the list it brought along). False when it did not move (nothing changed), so the caller
// copies instead. The rename itself refuses a name that exists, so the name is not looked up
// first (a failed look-up reads the whole folder on some file systems).
bool MoveFileInto(const std::string& fileName, const std::string& destName,
                  const std::string& name = "");

// True when every bit of attr is set in the attributes of fileName. A path that does not exist
// answers with all bits set, so the result is then true for every attr.
bool FileHasAttributes(const std::string& fileName, uint16_t attr);

// Opens fileName with the shell's default verb; the shell's result (above 32: accepted). Texts
// of any length are passed whole.
intptr_t LaunchFile(const std::string& fileName, const std::string& params,
                    const std::string& defaultDir, int showCmd);

// Head := the part of s before the first ch, and s := the part after it (the separator is
// dropped). When ch does not occur, head := s and s stays as it is.
void SplitAtChar(std::string& s, char ch, std::string& head);

// The Windows directory, without a trailing backslash unless it is a drive root.
std::string GetWindowsFolder();

// The free bytes where a path would lie: on the volume of its nearest existing folder (a folder
// may hold a mounted volume of its own); -1 when there is none or the query fails.
int64_t FreeBytesAt(const std::string& path);

// What both space checks say when a drive is too small: "Not enough free space on drive C: to
// install the program: 1,234 KB are needed, 56 KB are free." (needed below 0: not known, left out).
std::string NotEnoughSpaceMessage(char drive, const std::string& purpose, int64_t needed,
                                  int64_t free);

// Makes a folder (a trailing backslash is ignored) with every missing parent, upper levels
// first, each with the protection given; a path of fewer than three characters (a drive, "C:")
// is never made. False at the first folder that could not be made, named in failed (the
// platform's last error tells why); created gathers the folders made, parents first. A parent
// that is a file is not made again: the folder below it fails with the system's reason.
bool MakeFolderPath(const std::string& folder, std::string* failed = nullptr,
                    std::vector<std::string>* created = nullptr,
                    TProtection protection = TProtection::prInherited);

// Deletes a file of ours, also when it is read-only (a payload file may carry the attribute);
// false when it stays, with its attributes as they were.
bool DeleteOwnFile(const std::string& path);

}  // namespace zut
