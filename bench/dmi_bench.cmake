pulsmark_bench(bench_dmi ${CMAKE_CURRENT_SOURCE_DIR}/dmi_bench.cpp)
