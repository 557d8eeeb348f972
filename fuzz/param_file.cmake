pulsmark_fuzz(param_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/param_file_fuzz.cpp LIBS pm_app)
