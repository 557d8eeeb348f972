pulsmark_fuzz(dmi_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dmi_table_fuzz.cpp LIBS pm_dmi)
