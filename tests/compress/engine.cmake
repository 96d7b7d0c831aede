# Engine and LH5 tests.
zut_add_gtest(test_engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lh5_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/archive_format_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/compress_test.cpp
  LIBS zut_compress zut_platform_memory)

# The round trips through the encoders: host tree only.
if(NOT WIN32)
  zut_add_gtest(test_engine_roundtrip
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lh5_roundtrip_test.cpp
    LIBS zut_compress zut_builder zut_platform_memory)
  # The LZMA decoder against liblzma, the solid archive through the engine.
  find_package(LibLZMA REQUIRED)
  zut_add_gtest(test_lzma
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lzma_test.cpp
    LIBS zut_compress zut_builder zut_platform_memory LibLZMA::LibLZMA)
endif()
