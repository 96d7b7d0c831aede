/*
 * Sorts a file by its first bytes into a program kind and a phrase for messages: the MZ header,
 * the PE signature and the header fields are tested in turn, and the first test that settles the
 * kind returns.
 */
#include "builder/windows_program.h"

#include "common/bytes.h"
#include "common/text.h"

namespace zut {

namespace {

constexpr uint16_t kMachineI386 = 0x014C, kMachineAmd64 = 0x8664, kMachineArm64 = 0xAA64;
constexpr uint16_t kOptionalPe32 = 0x10B, kOptionalPe32Plus = 0x20B;
constexpr uint16_t kSubsystemGui = 2, kSubsystemConsole = 3;
constexpr uint16_t kFileDll = 0x2000;

// Bytes 9 to 13 and 32 upwards pass, so UTF-8 counts as text; a zero byte among the first 512 does
// not.
bool LooksLikeText(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n && i < 512; ++i)
    if (p[i] < 9 || (p[i] > 13 && p[i] < 32)) return false;
  return true;
}

}  // namespace

TProgramInfo InspectWindowsProgram(const uint8_t* p, size_t n) {
  if (n == 0) return {TProgramKind::pkNotAProgram, "an empty file"};
  if (n < 64 || p[0] != 'M' || p[1] != 'Z')
    return {TProgramKind::pkNotAProgram,
            LooksLikeText(p, n) ? "a text file, not a program" : "not a Windows program"};
  const uint32_t pe = GetU32(p + 0x3C);
  // n is at least 64 here, so n - 4 cannot wrap, and the four signature bytes lie inside the
  // buffer. An offset beyond the bytes given also ends as pkDos.
  if (pe > n - 4 || p[pe] != 'P' || p[pe + 1] != 'E' || p[pe + 2] || p[pe + 3])
    return {TProgramKind::pkDos, "an MS-DOS program, not a Windows one"};
  // COFF header, then the optional header whose subsystem field sits at the same place in both
  // layouts.
  if (pe + 24 + 70 > n) return {TProgramKind::pkOther, "a Windows program with a cut header"};
  const uint16_t machine = GetU16(p + pe + 4);
  const uint16_t characteristics = GetU16(p + pe + 22);
  const uint16_t magic = GetU16(p + pe + 24);
  const uint16_t subsystem = GetU16(p + pe + 24 + 68);
  // Machine and magic must agree: 0x014C with 0x20B sets neither flag and ends as pkOther.
  const bool bits32 = machine == kMachineI386 && magic == kOptionalPe32;
  const bool bits64 = machine == kMachineAmd64 && magic == kOptionalPe32Plus;
  std::string what = bits32                     ? "a 32-bit Windows"
                     : bits64                   ? "a 64-bit Windows"
                     : machine == kMachineArm64 ? "an ARM64 Windows"
                                                : "a Windows";
  // Tested before the subsystem, since a DLL can carry the GUI one too.
  if (characteristics & kFileDll) return {TProgramKind::pkOther, what + " DLL"};
  if (subsystem == kSubsystemConsole) return {TProgramKind::pkOther, what + " console program"};
  if (subsystem != kSubsystemGui)
    return {TProgramKind::pkOther, what + " program of subsystem " + DecimalText(subsystem)};
  if (bits32) return {TProgramKind::pkWin32Gui, what + " GUI program"};
  if (bits64) return {TProgramKind::pkWin64Gui, what + " GUI program (x86-64)"};
  return {TProgramKind::pkOther, what + " GUI program for another machine"};
}

}  // namespace zut
