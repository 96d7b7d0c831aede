// What a file is as a Windows program, read from its MZ and PE headers: the builder puts only
// 32-bit GUI programs on the disks (install.exe and uninstaller.exe run on 32-bit Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zut {

enum class TProgramKind {
  pkNotAProgram,  // no MZ header
  pkDos,          // an MZ program without a PE header
  pkWin32Gui,     // the one the disks need
  pkWin64Gui,     // an x86-64 GUI program: runs under a 64-bit Wine, not on 32-bit Windows
  pkOther         // a console program, a DLL, another machine or a damaged header
};

struct TProgramInfo {
  TProgramKind Kind = TProgramKind::pkNotAProgram;
  std::string Description;  // "a 64-bit Windows GUI program (x86-64)", "a text file", ...
};

// head: the file's first bytes (the headers lie in the first 4 KiB of a linker's output).
TProgramInfo InspectWindowsProgram(const uint8_t* head, size_t size);

}  // namespace zut
