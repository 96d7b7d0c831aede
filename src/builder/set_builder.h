// Making an installation set: the policy of zutset build. One archive per payload folder that
// holds files, the uninstaller added to the payload and its [Files] entry to the set's copy of
// install.cfg, the segment files cut to the disk size with segment 1 smaller by what disk 1 also
// carries (install.exe, install.cfg with the set's integrity record). Everything goes through the
// platform, so the tests run it on the virtual Windows and the command on host files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder/encoders.h"
#include "common/exceptions.h"
#include "compress/archive_format.h"
#include "config/config_check.h"
#include "segment/segment_format.h"

namespace zut {

// A set that cannot be made: a missing input, no room on disk 1, too many disks, a file that
// cannot be read or written. The message says which and why.
ZUT_DECLARE_EXCEPTION(ESetBuildError);

struct TSetBuildRequest {
  // Platform paths.
  std::string Config, Payload, Out;
  std::string InstallExe;         // named by the author; empty: ReleaseInstallExe
  std::string ReleaseInstallExe;  // the release install.exe shipped with the tool, or empty
  bool PayloadOnly = false;       // a set without install.exe, asked for explicitly
  std::string Uninstaller;        // named by the author; empty: the payload's, else the release one
  std::string ReleaseUninstaller;  // the release uninstaller.exe shipped with the tool, or empty
  // Both programs must be 32-bit Windows GUI programs; this lets 64-bit GUI ones pass too (tests
  // under a 64-bit Wine, where the 32-bit ones cannot run).
  bool Allow64Bit = false;
  // A key that its section of install.cfg does not have stops the build (the installer would
  // ignore a misspelt one without a word); this lets the build go on with a warning.
  bool AllowUnknownKeys = false;
  TCompressionMethod Method = TCompressionMethod::coLZMA;
  TEncodeLevel Level = TEncodeLevel::elNormal;
  int64_t DiskSize = kDefaultSegSize;
  // Room kept on disk 1 beside install.exe for a signature added after the build.
  int64_t SignatureRoom = 0;
  // The set is made to go inside its install.exe afterwards (AssembleSingleFile): the program
  // keeps the place of the record that says where.
  bool ForSingleFile = false;
  // How a path is shown in messages (the command shows host paths).
  std::function<std::string(const std::string&)> ShowPath = [](const std::string& p) { return p; };
  // The system's reason for the platform call that failed last, cleared by asking; empty when
  // the platform cannot tell.
  std::function<std::string()> ErrorReason;
  // Progress of the long stages ("compressing", "writing segments"): files done and their total
  // (0 when not counted), bytes done and their total, and what those bytes compressed to (0 when
  // not known yet). An exception thrown here (the user interrupted) stops the build; the scratch
  // files and what was written of the set are removed.
  std::function<void(const char* stage, int64_t files, int64_t totalFiles, int64_t bytes,
                     int64_t totalBytes, int64_t packed)>
      OnProgress;
};

struct TSetBuildReport {
  std::vector<std::string> Warnings;    // worth saying, the set is made all the same
  std::vector<TSetupFinding> Findings;  // the payload's problems, then install.cfg's findings
  bool Built = false;                   // false when a finding is an error

  // The uninstaller: the file added to the payload (empty when the payload's own or none), its
  // size, and the [Files] entry added to the set's install.cfg (empty when none was needed).
  std::string AddedUninstaller;
  int64_t AddedUninstallerSize = 0;
  std::string UninstallerEntry;

  size_t FileCount = 0, ArchiveCount = 0;
  // 2: one archive, names with folders (docs/compression.md, "Set revision 2"); 1: one archive
  // per folder, bare names, which installers before revision 2 read too.
  int Revision = 2;
  int64_t PayloadBytes = 0, ArchiveBytes = 0;
  TCompressionMethod Method = TCompressionMethod::coLZMA;
  int64_t DiskSize = 0;
  int64_t FirstSegmentLimit = 0;  // segment 1's room on disk 1
  int64_t Disk1Extra = 0;         // bytes of install.exe and install.cfg beside segment 1
  bool HasInstallExe = false;
  std::string ProductName;  // the product's name in the set's install.exe ([Setup - Main] Header)
  struct TSegment {
    std::string Name;
    int64_t Size = 0;
  };
  std::vector<TSegment> Segments;
};

// Checks and builds into the output folder (relative to the current folder; missing parents are
// made; refused inside the payload). The files of an earlier build there (segments, install.exe,
// install.cfg) are replaced, a scratch folder left by a killed build removed. ESetBuildError for
// a set that cannot be made (nothing of it is left).
TSetBuildReport BuildSet(const TSetBuildRequest& request);

// One setup program to download: the set built into setFolder (one segment) appended to its
// install.exe, which says where it lies (TEmbeddedSet), written to output. ESetBuildError when
// the set is not one made for it.
void AssembleSingleFile(const std::string& setFolder, const std::string& output);

}  // namespace zut
