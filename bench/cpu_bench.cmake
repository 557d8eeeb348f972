pulsmark_bench(bench_cpu ${CMAKE_CURRENT_SOURCE_DIR}/cpu_bench.cpp)
