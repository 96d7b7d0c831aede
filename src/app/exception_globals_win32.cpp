// The exception state the C++ runtime keeps (the exceptions being handled, the count of those
// thrown and not yet caught) lives, in the library's own version, in emulated thread-local storage:
// that brings the emulation, its allocation and Windows' TLS calls along. The
// programs run all their code, and so throw and catch, on one thread, so one process-wide record
// serves. Its layout is the one the C++ ABI gives it.
#include <cxxabi.h>

namespace __cxxabiv1 {

struct __cxa_eh_globals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};

namespace {
__cxa_eh_globals globals;
}  // namespace

extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept { return &globals; }
extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept { return &globals; }

}  // namespace __cxxabiv1
