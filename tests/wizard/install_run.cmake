# The installation run on the virtual Windows.
zut_add_gtest(test_install_run
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_run_test.cpp
  LIBS zut_install_run zut_platform_memory)
