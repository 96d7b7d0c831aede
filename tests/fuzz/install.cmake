# install.cfg as outside input: the configuration reader, and the installation run.
zut_add_fuzz_target(fuzz_setup_config SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_setup_config.cpp
  LIBS zut_config zut_platform_memory)
zut_add_fuzz_target(fuzz_install_run SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_install_run.cpp
  LIBS zut_install_run zut_config zut_platform_memory)
