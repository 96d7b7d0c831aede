# The installation run under Wine against a plain copy (win64 tree; scripts/bench-install runs it):
#   build/win64/tests/bench/bench_install_run.exe [files] [MiB] [rounds]
add_executable(bench_install_run install_run_bench_win32.cpp)
target_include_directories(bench_install_run PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_install_run PRIVATE zut_install_run zut_platform_win32)
