# The engine's fuzz targets: archive listing and expansion, and the LH5 decoder.
if(TARGET zut_platform_memory)
  zut_add_fuzz_target(fuzz_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_archive.cpp
    LIBS zut_compress zut_platform_memory)
  zut_add_fuzz_target(fuzz_lh5 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lh5.cpp
    LIBS zut_compress zut_platform_memory)
  if(TARGET zut_builder)
    target_link_libraries(fuzz_lh5 PRIVATE zut_builder)
    target_compile_definitions(fuzz_lh5 PRIVATE ZUT_FUZZ_WITH_ENCODER)
  endif()
endif()
