pulsmark_fuzz(registers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/registers_fuzz.cpp LIBS pm_pll)
