# The entries of install.cfg's lists as the installation run reads them (also used by zutset's
# checks), and the installation run itself.
add_library(zut_install_entries STATIC ${CMAKE_CURRENT_LIST_DIR}/install_entries.cpp)
target_link_libraries(zut_install_entries PUBLIC zut_routines zut_common)

add_library(zut_install_run STATIC ${CMAKE_CURRENT_LIST_DIR}/install_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_page.cpp)
target_link_libraries(zut_install_run PUBLIC zut_install_entries zut_wizard zut_config zut_platform)
