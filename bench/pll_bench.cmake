pulsmark_bench(bench_pll ${CMAKE_CURRENT_SOURCE_DIR}/pll_bench.cpp)
