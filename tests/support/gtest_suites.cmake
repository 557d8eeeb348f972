# One CTest test per GoogleTest suite of a test program: "<folder>/<suite>", for example
# "app/Table/ChipBoards" runs `test_app --gtest_filter=Table/ChipBoards.*`. A process per suite
# rather than per case: start-up (sanitizers, Qt, static tables) is paid some 240 times, not
# some 1400. GoogleTest's own output names the case that failed.
#
# pulsmark_suite_tests(<target>) registers them; the list of suites is read from the program
# (--gtest_list_tests) when CTest starts, and again only after the program or this file changed.

set(PULSMARK_SUITE_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(pulsmark_suite_tests target)
  string(REGEX REPLACE "^test_" "" prefix "${target}")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(PULSMARK_CMAKE [==[${CMAKE_COMMAND}]==])
include([==[${PULSMARK_SUITE_SCRIPT}]==])
pulsmark_register_suites([==[$<TARGET_FILE:${target}>]==] [==[${prefix}]==] [==[${list_file}]==]
                         [==[${CMAKE_CURRENT_BINARY_DIR}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# CTest side: (re)writes <list file> from the program's suites when it is older than the
# program or this script, then includes it. A program not built yet is one failing test.
function(pulsmark_register_suites program prefix list_file workdir)
  if(NOT EXISTS "${program}")
    add_test("${prefix}/NOT_BUILT" "${program}")
    return()
  endif()
  if(NOT "${list_file}" IS_NEWER_THAN "${program}" AND NOT "${list_file}" IS_NEWER_THAN "${PULSMARK_SUITE_SCRIPT}")
    # Nothing new to read.
  else()
    execute_process(COMMAND "${PULSMARK_CMAKE}" -E env QT_QPA_PLATFORM=offscreen "${program}" --gtest_list_tests
                    WORKING_DIRECTORY "${workdir}" TIMEOUT 60
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${program} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(text "")
    foreach(line IN LISTS lines)
      # A suite's line: "Suite." or "Prefix/Suite.  # TypeParam = ..."; its cases are indented.
      if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
        set(suite "${CMAKE_MATCH_1}")
        string(APPEND text
          "add_test([==[${prefix}/${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${prefix}/${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
          " ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
      endif()
    endforeach()
    if(text STREQUAL "")
      message(FATAL_ERROR "${program} --gtest_list_tests named no suite:\n${listing}")
    endif()
    file(WRITE "${list_file}" "${text}")
  endif()
  include("${list_file}")
endfunction()
