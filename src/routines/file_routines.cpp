#include "routines/file_routines.h"

#include <memory>
#include <utility>
#include <vector>

#include "common/exceptions.h"
#include "common/text.h"
#include "platform/platform.h"

namespace zut {

namespace {

// Closes the destination and removes it: a copy that stopped half way must not look finished.
void DiscardDestination(std::unique_ptr<TFileStream>& dest, const std::string& destination) {
  dest.reset();
  Platform().DeleteFile(destination);
}

// Where CopyFileInto and MoveFileInto put fileName: into the folder destName, or onto destName.
std::string DestinationOf(const std::string& fileName, const std::string& destName,
                          const std::string& name) {
  std::string destination = Platform().ExpandFileName(destName);
  if (FileHasAttributes(destination, faDirectory)) {
    if (destination.empty() || destination.back() != '\\') destination += '\\';
    destination += name.empty() ? ExtractFileName(fileName) : name;
  }
  return destination;
}

}  // namespace

void CopyFileInto(const std::string& fileName, const std::string& destName,
                  const std::string& name) {
  TPlatform& os = Platform();
  const std::string destination = DestinationOf(fileName, destName, name);

  std::vector<uint8_t> buffer(kCopyBufferSize);

  std::unique_ptr<TFileStream> source = os.OpenFile(
      fileName, TFileAccess::faRead, TFileShare::fsDenyWrite, TFileDisposition::fdOpenExisting);
  if (!source) throw EFOpenError(FormatMessage1("Cannot open file %s", fileName));

  std::unique_ptr<TFileStream> dest = os.OpenFile(
      destination, TFileAccess::faWrite, TFileShare::fsExclusive, TFileDisposition::fdCreateAlways);
  if (!dest) throw EFCreateError(FormatMessage1("Cannot create file %s", destination));

  for (;;) {
    int32_t got = source->Read(buffer.data(), kCopyBufferSize);
    if (got < 0) {
      DiscardDestination(dest, destination);
      throw EReadError(FormatMessage1("Cannot read file %s", fileName));
    }
    if (got > 0 && dest->Write(buffer.data(), got) != got) {
      DiscardDestination(dest, destination);
      throw EWriteError(FormatMessage1("Cannot write file %s", destination));
    }
    // A short read is the end of the source.
    if (got < kCopyBufferSize) break;
  }
}

bool MoveFileInto(const std::string& fileName, const std::string& destName,
                  const std::string& name) {
  TPlatform& os = Platform();
  const std::string destination = DestinationOf(fileName, destName, name);
  if (!os.RenameFile(fileName, destination)) return false;
  // A moved file keeps its access list; a copy takes what its folder gives. One that cannot be
  // given that goes back, to be copied.
  if (!os.SetProtection(destination, TProtection::prInherited)) {
    os.RenameFile(destination, fileName);
    return false;
  }
  // As a copy leaves it: the bytes only, with normal attributes and the time of writing.
  os.SetFileAttributes(destination, faArchive);
  if (auto moved = os.OpenFile(destination, TFileAccess::faWrite, TFileShare::fsExclusive,
                               TFileDisposition::fdOpenExisting))
    moved->SetWrittenNow();
  return true;
}

bool FileHasAttributes(const std::string& fileName, uint16_t attr) {
  // A missing path answers faInvalid (all bits set) and is tested as it stands.
  return (Platform().GetFileAttributes(fileName) & attr) == attr;
}

intptr_t LaunchFile(const std::string& fileName, const std::string& params,
                    const std::string& defaultDir, int showCmd) {
  return Platform().ShellOpen(fileName, params, defaultDir, showCmd);
}

void SplitAtChar(std::string& s, char ch, std::string& head) {
  size_t p = s.find(ch);
  if (p == std::string::npos) {
    head = s;
    return;
  }
  // Built apart first, so that head and s may even be the same string.
  std::string before = s.substr(0, p);
  s.erase(0, p + 1);
  head = std::move(before);
}

std::string GetWindowsFolder() { return Platform().GetWindowsDir(); }

int64_t FreeBytesAt(const std::string& path) {
  std::string folder = ExcludeTrailingBackslash(Platform().ExpandFileName(path));
  while (!folder.empty() && !Platform().DirectoryExists(folder)) {
    const std::string parent = ExcludeTrailingBackslash(ExtractFilePath(folder));
    if (parent.size() >= folder.size()) return -1;
    folder = parent;
  }
  // A drive's root is named with its backslash ("C:\").
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder.empty() ? -1 : Platform().FolderFree(folder);
}

namespace {

// Kilobytes, rounded up, with thousands separators.
std::string Kilobytes(int64_t bytes) {
  const std::string digits = DecimalText((bytes + 1023) / 1024);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text + " KB";
}

}  // namespace

std::string NotEnoughSpaceMessage(char drive, const std::string& purpose, int64_t needed,
                                  int64_t free) {
  std::string text =
      "Not enough free space on drive " + std::string(1, drive) + ": to " + purpose + ": ";
  if (needed >= 0) text += Kilobytes(needed) + " are needed, ";
  return text + Kilobytes(free) + " are free.";
}

bool MakeFolderPath(const std::string& folder, std::string* failed,
                    std::vector<std::string>* created, TProtection protection) {
  TPlatform& os = Platform();
  const std::string dir = ExcludeTrailingBackslash(folder);
  if (dir.size() < 3 || os.DirectoryExists(dir)) return true;
  const std::string parent = ExcludeTrailingBackslash(ExtractFilePath(dir));
  if (parent.size() < dir.size() && !os.FileExists(parent) &&
      !MakeFolderPath(parent, failed, created, protection))
    return false;
  const bool made = protection == TProtection::prInherited ? os.CreateDir(dir)
                                                           : os.CreateProtectedDir(dir, protection);
  if (!made) {
    if (failed) *failed = dir;
    return false;
  }
  if (created) created->push_back(dir);
  return true;
}

bool DeleteOwnFile(const std::string& path) {
  TPlatform& os = Platform();
  if (os.DeleteFile(path)) return true;
  const uint32_t attributes = os.GetFileAttributes(path);
  if (attributes == faInvalid || !(attributes & faReadOnly) || (attributes & faDirectory))
    return false;
  os.SetFileAttributes(path, attributes & ~faReadOnly);
  if (os.DeleteFile(path)) return true;
  os.SetFileAttributes(path, attributes);
  return false;
}

}  // namespace zut
