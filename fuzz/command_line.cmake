pulsmark_fuzz(command_line SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/command_line_fuzz.cpp LIBS pm_launcher)
