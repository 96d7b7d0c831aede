# The engine's fuzz targets: archive listing and expansion, and the LH5 and LH7 decoders (one
# source; fuzz_lh7 builds it with ZUT_FUZZ_LH7).
zut_add_fuzz_target(fuzz_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_archive.cpp
  LIBS zut_compress zut_platform_memory)
zut_add_fuzz_target(fuzz_lh5 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lh5.cpp
  LIBS zut_compress zut_platform_memory)
zut_add_fuzz_target(fuzz_lh7 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lh5.cpp
  LIBS zut_compress zut_platform_memory)
target_compile_definitions(fuzz_lh7 PRIVATE ZUT_FUZZ_LH7)
foreach(t fuzz_lh5 fuzz_lh7)
  target_link_libraries(${t} PRIVATE zut_builder)
  target_compile_definitions(${t} PRIVATE ZUT_FUZZ_WITH_ENCODER)
endforeach()
