pulsmark_fuzz(desktop_entry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/desktop_entry_fuzz.cpp LIBS pm_platform)
