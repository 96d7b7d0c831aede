/*
 * Makes a run's working folder under a random name, recognises such a folder by its place and
 * name, and deletes a folder tree from the leaves up. Nothing is remembered between the calls:
 * path and prefix alone link them.
 */
#include "routines/private_folder.h"

#include <cstdint>

#include "common/text.h"
#include "platform/platform.h"
#include "routines/file_routines.h"

namespace zut {

std::string CreatePrivateFolder(const std::string& prefix) {
  TPlatform& os = Platform();
  const std::string parent = os.GetPrivateTempDir();
  if (parent.empty()) return "";
  for (int attempt = 0; attempt < kPrivateFolderAttempts; ++attempt) {
    uint32_t random[2] = {};
    if (!os.RandomBytes(random, sizeof random)) return "";
    const std::string folder =
        ExcludeTrailingBackslash(parent) + "\\" + prefix + HexText(random[0]) + HexText(random[1]);
    if (os.CreateProtectedDir(folder, TProtection::prPrivate)) return folder;
    // Without its parent no name can succeed.
    if (!os.DirectoryExists(parent)) return "";
  }
  return "";
}

bool IsPrivateFolder(const std::string& folder, const std::string& prefix) {
  // The name must be longer than the prefix: with prefix "run", "RUN1" passes and "run" does not.
  const std::string name = ExtractFileName(folder);
  return SameText(ExcludeTrailingBackslash(ExtractFilePath(folder)),
                  Platform().GetPrivateTempDir()) &&
         name.size() > prefix.size() && SameText(name.substr(0, prefix.size()), prefix);
}

bool RemoveFolderTree(const std::string& folder) {
  TPlatform& os = Platform();
  const uint32_t attributes = os.GetFileAttributes(folder);
  if (attributes == faInvalid) return true;
  if ((attributes & faDirectory) == 0) return false;
  if ((attributes & faReparsePoint) == 0)
    for (const TFindData& entry : os.FindMatching(folder + "\\*.*", faAnyFile)) {
      if (entry.Name == "." || entry.Name == "..") continue;
      const std::string path = folder + "\\" + entry.Name;
      if ((entry.Attributes & (faDirectory | faReparsePoint)) == faDirectory) {
        // The results of these deletions are not looked at: an entry that stays keeps the folder
        // from being empty, so the last RemoveDir fails and reports it.
        RemoveFolderTree(path);
      } else if (entry.Attributes & faDirectory) {
        os.RemoveDir(path);  // a link to a folder: the link only
      } else {
        DeleteOwnFile(path);
      }
    }
  // A folder that vanished in the meantime counts as removed.
  return os.RemoveDir(folder) || os.GetFileAttributes(folder) == faInvalid;
}

}  // namespace zut
