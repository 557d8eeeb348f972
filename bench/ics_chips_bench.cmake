pulsmark_bench(bench_ics_chips ${CMAKE_CURRENT_SOURCE_DIR}/ics_chips_bench.cpp)
