# The preparation without a window, under Wine (win64 tree; scripts/bench-prepare runs it):
#   build/win64/tests/bench/bench_prepare.exe <set folder> <rounds>
add_executable(bench_prepare prepare_bench_win32.cpp)
target_include_directories(bench_prepare PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bench_prepare PRIVATE zut_prepare zut_platform_win32)
