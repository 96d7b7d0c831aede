# Cross build for 64-bit Windows of the programs as they ship (cmake/ShippedPrograms.cmake): the
# toolchain of the 32-bit release tree (cmake/mingw-w64-i686.cmake) for x86-64, that is the
# Windows threading model and the compiler's archiver wrappers for link-time-optimisation objects.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-win32)
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-win32)
