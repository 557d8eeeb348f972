pulsmark_fuzz(board_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/board_file_fuzz.cpp LIBS pm_sim)
