# ccache for every compile when it is there and no launcher was chosen (an exported
# CMAKE_CXX_COMPILER_LAUNCHER is kept). With precompiled headers ccache needs to be told
# that a header's timestamps and the precompiled header's own defines do not matter, or it
# compiles every file that uses one.
macro(pulsmark_use_ccache)
  find_program(PULSMARK_CCACHE_PROGRAM ccache)
  foreach(lang C CXX)
    if(NOT CMAKE_${lang}_COMPILER_LAUNCHER AND PULSMARK_CCACHE AND PULSMARK_CCACHE_PROGRAM)
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${PULSMARK_CCACHE_PROGRAM})
    endif()
    if(PULSMARK_PCH AND CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$")
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
          CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
          ${CMAKE_${lang}_COMPILER_LAUNCHER})
    endif()
  endforeach()
endmacro()

# pulsmark_pch(target headers...): the target precompiles these headers.
# pulsmark_pch_reuse(target from): the target uses from's (same compile options).
function(pulsmark_pch target)
  if(PULSMARK_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
function(pulsmark_pch_reuse target from)
  if(PULSMARK_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# pulsmark_fuzz(name SOURCES files... LIBS libs...)
# With PULSMARK_FUZZ (clang): a libFuzzer target. With PULSMARK_TESTS: the same entry point
# linked to a runner that feeds it every file of fuzz/corpus/<name>, run as a test.
function(pulsmark_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(PULSMARK_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  elseif(PULSMARK_TESTS)
    add_executable(fuzz_${name}_corpus ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/corpus_runner.cpp)
    target_link_libraries(fuzz_${name}_corpus PRIVATE ${F_LIBS})
    pulsmark_pch_reuse(fuzz_${name}_corpus pm_sim)
    add_test(NAME fuzz_corpus_${name} COMMAND fuzz_${name}_corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
endfunction()
