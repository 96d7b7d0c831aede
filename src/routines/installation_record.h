// What the registration under HKEY_LOCAL_MACHINE records of an installation for its uninstaller:
// the key, and the SHA-256 of the two files in the install folder that say what to remove. Only
// administrators write there; the install folder may be a place where others can write too.
#pragma once

#include <string>

#include "platform/stream.h"

namespace zut {

// Followed by the header text.
constexpr char kUninstallKeyPrefix[] = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\";
// Values of our own beside Windows' ones: 64 lower-case hexadecimal digits each.
constexpr char kUninstallLogDigestValue[] = "ZutUninstallCfgSha256";
constexpr char kInstallCfgDigestValue[] = "ZutInstallCfgSha256";
// The uninstall log's section of the shortcut folders below the Windows folder ("Start
// Menu\Programs") that the installation made because they were not there: the uninstaller
// removes them again once they are empty.
constexpr char kMadeFoldersSection[] = "Made Folders";

// The SHA-256 of a file's bytes as those values hold it; empty when it cannot be read.
std::string FileSha256Text(const std::string& path);
// The same for an open file, read from its start.
std::string StreamSha256Text(TFileStream& file);

}  // namespace zut
