# The segment reader on arbitrary segment files (every question answered Cancel).
zut_add_fuzz_target(fuzz_segment SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_segment.cpp
  LIBS zut_segment zut_builder zut_platform_memory)
