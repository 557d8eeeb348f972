pulsmark_fuzz(chipset_registers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/chipset_registers_fuzz.cpp LIBS pm_launcher)
