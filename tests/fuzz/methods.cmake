# The RLE and LZH decoders on arbitrary input, and their encoders' round trips.
zut_add_fuzz_target(fuzz_rle SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rle.cpp
  LIBS zut_compress zut_builder zut_platform_memory)
zut_add_fuzz_target(fuzz_lzh SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lzh.cpp
  LIBS zut_compress zut_builder zut_platform_memory)
# The LZMA decoder (with and without the x86 filter), and liblzma's streams cut into shares.
zut_add_fuzz_target(fuzz_lzma SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lzma.cpp
  LIBS zut_compress zut_builder zut_platform_memory)
