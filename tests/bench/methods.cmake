# Decode throughput of RLE, LZH and LH5, lhasa on the same -lh1- streams, sizes against Java -lh1-.
# Prints figures only: build/<tree>/tests/bench/bench_methods [MiB per kind] [repeats]
if(TARGET lh1_java_helper)  # built only where Java, the Java LHA library and lhasa are installed
  add_executable(bench_methods methods_bench.cpp)
  target_include_directories(bench_methods PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_methods PRIVATE zut_builder zut_compress zut_platform_memory)
  add_dependencies(bench_methods lh1_java_helper)
  target_compile_definitions(bench_methods PRIVATE
    ZUT_JAVA="${ZUT_JAVA_EXE}" ZUT_JLHA_JAR="${ZUT_JLHA_JAR}"
    ZUT_LH1_CLASSES="${CMAKE_BINARY_DIR}/tests/interop/lh1_java" ZUT_LHASA="${ZUT_LHASA_EXE}")
endif()
