# Segment sets on host files: builder throughput, segment reader against bare LH5 expansion of
# the same archives, the cost of the segment check record on the reader and on `zutset test`,
# peak memory. Prints figures only:
#   build/<tree>/tests/bench/bench_segment [payload MiB] [files]
add_executable(bench_segment segment_bench.cpp)
target_include_directories(bench_segment PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_segment PRIVATE zut_builder zut_segment zut_platform_posix)
target_compile_definitions(bench_segment PRIVATE ZUTSET_EXE="$<TARGET_FILE:zutset>")
add_dependencies(bench_segment zutset)
