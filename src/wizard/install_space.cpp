#include "wizard/install_space.h"

#include <algorithm>

#include "common/sorted_order.h"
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
  return SpaceNeeded(settings, input, TWorkingFiles(settings.WorkingFolder));
}

std::vector<TDriveSpace> SpaceNeeded(const TSetupSettings& settings, const TInstallInput& input,
                                     const TWorkingFiles& working) {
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
  const auto add = [&](const std::string& folder, int64_t size) {
    TDriveSpace* space = spaceOf(folder);
    if (space && size >= 0) space->Needed += OnDisk(size);
  };
  std::vector<std::string> keys, folders;
  std::string drive;  // of each folder; 0: none
  for (const auto& text : settings.DirectoryList) {
    const TDirectoryEntry entry = ParseDirectoryEntry(text);
    keys.push_back(entry.Key);
    folders.push_back(ResolveDirectory(entry, base));
    drive.push_back(folders.back().empty() ? 0 : DriveOf(os.ExpandFileName(folders.back())));
  }
  const TStrings& files = input.NetworkInstall ? settings.WorkStationList : settings.FileList;
  const std::vector<TFileStep> steps = PlanFileSteps(keys, files, working);
  // The first use of a payload file on the working folder's drive is a move, which needs no room.
  // Sorted by the file they copy (ties in run order), the first of each run of one file.
  std::vector<std::string> source;
  for (const auto& step : steps)
    source.push_back(drive[step.Folder] == workDrive && !folders[step.Folder].empty()
                         ? UpperCase(step.Source.Path)
                         : std::string());
  std::vector<bool> moved(steps.size(), false);
  const std::vector<size_t> order = SortedOrder(steps.size(), [&source](size_t a, size_t b) {
    return source[a] != source[b] ? source[a] < source[b] : a < b;
  });
  for (size_t k = 0; k < order.size(); ++k)
    moved[order[k]] = !source[order[k]].empty() && (k == 0 || source[order[k]] != source[order[k - 1]]);
  size_t next = 0;  // the steps of each folder, in the folders' order
  for (size_t i = 0; i < folders.size(); ++i) {
    if (folders[i].empty()) {
      while (next < steps.size() && steps[next].Folder == i) ++next;
      continue;
    }
    spaceOf(folders[i]);
    if (ClassifyDirectoryKey(keys[i]) == TDirectoryKind::dkInstallDir)
      for (const char* name : {"install.exe", "install.cfg"})
        add(folders[i], os.GetFileSize(settings.WorkingFolder + "\\" + name));
    for (; next < steps.size() && steps[next].Folder == i; ++next)
      if (!moved[next]) add(folders[i], steps[next].Source.Size);
  }
  for (size_t i = 0; i < drives.size(); ++i) drives[i].Free = FreeBytesAt(firstFolder[i]);
  return drives;
}

}  // namespace zut
