#include "wizard/install_space.h"

#include <algorithm>

#include "common/text.h"
#include "config/install_entries.h"
#include "platform/platform.h"
#include "routines/file_routines.h"

namespace zut {

namespace {

// Each file takes whole clusters; the uninstall log, the links, the INI file and the journal's
// copies of profile files are small and all fit in the margin.
constexpr int64_t kCluster = 4096;
constexpr int64_t kMargin = 64 * 1024;

int64_t OnDisk(int64_t bytes) { return (bytes + kCluster - 1) / kCluster * kCluster; }

char DriveOf(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' ? UpCaseChar(path[0]) : 0;
}

}  // namespace

std::vector<TDriveSpace> SpaceNeeded(const TSetupSettings& settings, const TInstallInput& input) {
  TPlatform& os = Platform();
  const TFolderBase base{GetWindowsFolder(), settings.SystemDrive, input.Destination};
  const char workDrive = DriveOf(os.ExpandFileName(settings.WorkingFolder));
  // Each drive with the first of its folders, where its free space is asked.
  std::vector<TDriveSpace> drives;
  std::vector<std::string> firstFolder;
  const auto spaceOf = [&](const std::string& folder) -> TDriveSpace* {
    const char drive = DriveOf(os.ExpandFileName(folder));
    if (!drive) return nullptr;
    for (auto& r : drives)
      if (r.Drive == drive) return &r;
    drives.push_back({drive, kMargin, -1});
    firstFolder.push_back(folder);
    return &drives.back();
  };
  const auto add = [&](const std::string& folder, const std::string& file, bool moved) {
    TDriveSpace* space = spaceOf(folder);
    const int64_t size = os.GetFileSize(settings.WorkingFolder + "\\" + file);
    if (space && size >= 0 && !moved) space->Needed += OnDisk(size);
  };
  const TStrings& files = input.NetworkInstall ? settings.WorkStationList : settings.FileList;
  std::vector<std::string> movedOnce;  // the first use of a name on the working drive is a move
  for (const auto& text : settings.DirectoryList) {
    const TDirectoryEntry entry = ParseDirectoryEntry(text);
    const std::string folder = ResolveDirectory(entry, base);
    if (folder.empty()) continue;
    spaceOf(folder);
    if (ClassifyDirectoryKey(entry.Key) == TDirectoryKind::dkInstallDir) {
      add(folder, "install.exe", false);
      add(folder, "install.cfg", false);
    }
    for (const auto& line : files) {
      const TFileEntry f = ParseFileEntry(line);
      if (!SameText(f.Key, entry.Key)) continue;
      bool moved = false;
      if (DriveOf(os.ExpandFileName(folder)) == workDrive &&
          std::find(movedOnce.begin(), movedOnce.end(), UpperCase(f.Name)) == movedOnce.end()) {
        movedOnce.push_back(UpperCase(f.Name));
        moved = true;
      }
      add(folder, f.Name, moved);
    }
  }
  for (size_t i = 0; i < drives.size(); ++i) drives[i].Free = FreeBytesAt(firstFolder[i]);
  return drives;
}

}  // namespace zut
