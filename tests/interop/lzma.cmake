# Interop of the LZMA method with xz (skips when xz is missing).
find_program(ZUT_XZ xz)
zut_add_gtest(test_interop_lzma
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lzma_interop_test.cpp
  LIBS zut_builder zut_compress zut_platform_memory
  LABELS interop)
if(ZUT_XZ)
  target_compile_definitions(test_interop_lzma PRIVATE ZUT_XZ_PATH="${ZUT_XZ}")
else()
  target_compile_definitions(test_interop_lzma PRIVATE ZUT_XZ_PATH="")
endif()
