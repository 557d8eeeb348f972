pulsmark_fuzz(cpuid_dump SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cpuid_dump_fuzz.cpp LIBS pm_sim)
