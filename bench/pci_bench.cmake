pulsmark_bench(bench_pci ${CMAKE_CURRENT_SOURCE_DIR}/pci_bench.cpp)
