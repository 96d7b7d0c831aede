# LH5 and LH7 on a mixed corpus built at run time: our encoders and decoders beside the Java
# archiver, lhasa and 7-Zip, gzip and xz, disk counts, and the peak memory of expanding a small and
# a huge entry (scripts/bench).
find_program(ZUT_BENCH_JLHA jlha)
find_program(ZUT_BENCH_LHASA lhasa)
find_program(ZUT_BENCH_7ZZ 7zz)
foreach(tool JLHA LHASA 7ZZ)
  if(ZUT_BENCH_${tool})
    set(bench_${tool} ${ZUT_BENCH_${tool}})
  else()
    set(bench_${tool} "")
  endif()
endforeach()
add_executable(zut_lh5_bench ${CMAKE_CURRENT_LIST_DIR}/lh5_corpus_bench.cpp)
target_include_directories(zut_lh5_bench PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zut_lh5_bench PRIVATE zut_builder zut_compress zut_platform_memory)
add_dependencies(zut_lh5_bench zutset)
target_compile_definitions(zut_lh5_bench PRIVATE
  ZUT_JLHA_PATH="${bench_JLHA}" ZUT_LHASA_PATH="${bench_LHASA}" ZUT_7ZZ_PATH="${bench_7ZZ}"
  ZUT_ZUTSET_PATH="$<TARGET_FILE:zutset>")

# Our LH5 decoder alone on the -lh5- members of LHA archives, memory to memory (prints figures):
#   build/<tree>/tests/bench/engine_lh5_bench FILE.lzh...
add_executable(engine_lh5_bench ${CMAKE_CURRENT_LIST_DIR}/lh5_decoder_bench.cpp)
target_link_libraries(engine_lh5_bench PRIVATE zut_compress zut_platform_memory)
