// The runtime's start code of the 32-bit programs (the compiler's frame registration) looks for
// its DLL by an ANSI name, through the two ANSI functions below. Their import entries are defined
// here, pointing at stand-ins that pass the name on to the wide functions, so that the programs
// import no ANSI function at all.
#include <windows.h>

#if defined(__i386__)

namespace {

// The name widened byte by byte (the runtime asks only for ASCII names); null when it is longer
// than the buffer, which no runtime name is.
template <typename F>
HMODULE WithWideName(LPCSTR name, F call) {
  if (!name) return call(nullptr);
  wchar_t wide[64];
  size_t i = 0;
  for (; name[i]; ++i) {
    if (i + 1 == sizeof wide / sizeof wide[0]) return nullptr;
    wide[i] = static_cast<unsigned char>(name[i]);
  }
  wide[i] = 0;
  return call(wide);
}

HMODULE WINAPI ModuleHandleByAnsiName(LPCSTR name) {
  return WithWideName(name, [](LPCWSTR w) { return GetModuleHandleW(w); });
}

HMODULE WINAPI LoadLibraryByAnsiName(LPCSTR name) {
  return WithWideName(name, [](LPCWSTR w) { return w ? LoadLibraryW(w) : nullptr; });
}

}  // namespace

using TAnsiNameCall = HMODULE(WINAPI*)(LPCSTR);
extern "C" {
extern const TAnsiNameCall ImportGetModuleHandleA __asm__("__imp__GetModuleHandleA@4");
extern const TAnsiNameCall ImportLoadLibraryA __asm__("__imp__LoadLibraryA@4");
const TAnsiNameCall ImportGetModuleHandleA = ModuleHandleByAnsiName;
const TAnsiNameCall ImportLoadLibraryA = LoadLibraryByAnsiName;
}

#endif
