// The runtime library's default handler for an exception that leaves the program names the
// exception's type through the C++ demangler, which would be linked for it. Nothing can leave
// WinMain (it catches everything), so ending at once is all this handler needs to do.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
