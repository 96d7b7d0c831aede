# The installation run.
add_library(zut_install_run STATIC ${CMAKE_CURRENT_LIST_DIR}/install_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_space.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_page.cpp)
target_link_libraries(zut_install_run PUBLIC zut_wizard zut_config zut_platform)
