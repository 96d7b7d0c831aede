#include "wizard/install_space.h"

#include <map>
#include <set>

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

std::vector<TDriveRoom> InstallationRoom(const TSetupSettings& settings,
                                         const TInstallInput& input) {
  TPlatform& os = Platform();
  const TFolderBase base{GetWindowsFolder(), settings.SystemDrive, input.Destination};
  const char workDrive = DriveOf(os.ExpandFileName(settings.WorkingFolder));
  std::map<char, int64_t> needed;
  std::map<char, std::string> firstFolder;  // where the drive's free space is asked
  const auto add = [&](const std::string& folder, const std::string& file, bool moved) {
    const char drive = DriveOf(os.ExpandFileName(folder));
    const int64_t size = os.GetFileSize(settings.WorkingFolder + "\\" + file);
    if (drive && size >= 0) needed[drive] += moved ? 0 : OnDisk(size);
  };
  const TStrings& files = input.NetworkInstall ? settings.WorkStationList : settings.FileList;
  std::set<std::string> movedOnce;  // the first use of a name on the working drive is a move
  for (const auto& text : settings.DirectoryList) {
    const TDirectoryEntry entry = ParseDirectoryEntry(text);
    const std::string folder = ResolveDirectory(entry, base);
    if (folder.empty()) continue;
    needed[DriveOf(os.ExpandFileName(folder))] += 0;
    firstFolder.emplace(DriveOf(os.ExpandFileName(folder)), folder);
    if (ClassifyDirectoryKey(entry.Key) == TDirectoryKind::dkInstallDir) {
      add(folder, "install.exe", false);
      add(folder, "install.cfg", false);
    }
    for (const auto& line : files) {
      const TFileEntry f = ParseFileEntry(line);
      if (!SameText(f.Key, entry.Key)) continue;
      const bool moved = DriveOf(os.ExpandFileName(folder)) == workDrive &&
                         movedOnce.insert(UpperCase(f.Name)).second;
      add(folder, f.Name, moved);
    }
  }
  std::vector<TDriveRoom> rooms;
  for (const auto& [drive, bytes] : needed) {
    if (!drive) continue;
    rooms.push_back({drive, bytes + kMargin, FreeBytesAt(firstFolder[drive])});
  }
  return rooms;
}

}  // namespace zut
