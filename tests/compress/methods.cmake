# The RLE and LZH methods. The encoder tests need the builder library (host tree only).
zut_add_gtest(test_rle SOURCES rle_test.cpp LIBS zut_compress zut_platform_memory)
zut_add_gtest(test_lzh SOURCES lzh_test.cpp LIBS zut_compress zut_platform_memory)
if(NOT WIN32)
  foreach(t test_rle test_lzh)
    target_link_libraries(${t} PRIVATE zut_builder)
    target_compile_definitions(${t} PRIVATE ZUT_HAVE_BUILDER)
  endforeach()
endif()
