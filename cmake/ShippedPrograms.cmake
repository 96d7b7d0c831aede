# The 64-bit tree's install.exe and uninstaller.exe, built as they ship: in a tree of their own
# (shipped/ below this one) with the configuration of the 32-bit release tree (MinSizeRel, every
# option of cmake/ReleaseOptions.cmake that exists for x86-64, link-time optimisation included,
# the release toolchain), and placed at the root of this tree, where the end-to-end runs and the
# scripts take them. The tests of this tree keep their ordinary options.
include(ExternalProject)
ExternalProject_Add(zut_shipped_programs
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/shipped
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64-release.cmake
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DZUT_BUILD_TESTS=OFF
    -DZUT_RELEASE_OPTIONS=ON
    -DZUT_PROGRAM_DIR=${CMAKE_BINARY_DIR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zut_install zut_uninstaller
  INSTALL_COMMAND ""
  # The tree's own build decides what is out of date.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/install.exe ${CMAKE_BINARY_DIR}/uninstaller.exe
  USES_TERMINAL_BUILD ON)

# The programs under the names the rest of this tree knows them by.
foreach(program install uninstaller)
  add_executable(zut_${program} IMPORTED GLOBAL)
  set_target_properties(zut_${program} PROPERTIES
                        IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/${program}.exe)
  add_dependencies(zut_${program} zut_shipped_programs)
endforeach()
