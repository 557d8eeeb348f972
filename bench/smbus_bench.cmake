pulsmark_bench(bench_smbus ${CMAKE_CURRENT_SOURCE_DIR}/smbus_bench.cpp)
