# One CTest test per test source file of a test program: "<folder>/<file>", for example
# "app/chip_boards" runs the suites of tests/app/chip_boards_test.cpp in one process
# (`test_app --gtest_filter=Table/ChipBoards.*:ChipBoards.*`). A process per file rather than
# per case: start-up (sanitizers, Qt, static tables) is paid some 70 times, not some 1400.
# GoogleTest's own output names the case that failed. Each test carries its suites' names as
# labels, so `ctest -L <suite>` runs the file that holds a suite. A suite with cases in several
# files is run by each file for its own cases.
#
# pulsmark_gtest_files(<target>) registers them; the list is read from the program
# (--gtest_list_tests) when CTest starts, and again only after the program or this file changed.

cmake_policy(VERSION 3.16)
set(PULSMARK_GTEST_FILES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(pulsmark_gtest_files target)
  string(REGEX REPLACE "^test_" "" prefix "${target}")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_files.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_files_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(PULSMARK_CMAKE [==[${CMAKE_COMMAND}]==])
include([==[${PULSMARK_GTEST_FILES_SCRIPT}]==])
pulsmark_register_gtest_files([==[$<TARGET_FILE:${target}>]==] [==[${prefix}]==] [==[${list_file}]==]
                         [==[${CMAKE_CURRENT_BINARY_DIR}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# CTest side: (re)writes <list file> from the program's list of tests when it is older than the
# program or this script, then includes it. A program not built yet is one failing test.
function(pulsmark_register_gtest_files program prefix list_file workdir)
  if(NOT EXISTS "${program}")
    add_test("${prefix}/NOT_BUILT" "${program}")
    return()
  endif()
  if("${program}" IS_NEWER_THAN "${list_file}" OR "${PULSMARK_GTEST_FILES_SCRIPT}" IS_NEWER_THAN "${list_file}")
    pulsmark_write_gtest_files("${program}" "${prefix}" "${list_file}" "${workdir}")
  endif()
  include("${list_file}")
endfunction()

function(pulsmark_write_gtest_files program prefix list_file workdir)
  set(listing "${list_file}.json")
  execute_process(COMMAND "${PULSMARK_CMAKE}" -E env QT_QPA_PLATFORM=offscreen
                          "${program}" --gtest_list_tests "--gtest_output=json:${listing}"
                  WORKING_DIRECTORY "${workdir}" TIMEOUT 60
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS "${listing}")
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${status}):\n${output}\n${errors}")
  endif()
  file(READ "${listing}" json)
  # Brackets would group a CMake list's elements; no name holds one.
  string(REGEX REPLACE "[][;]" "" json "${json}")
  string(REPLACE "\n" ";" lines "${json}")
  # GoogleTest writes one member a line: a suite's "name" indented by 6, a case's "name" and
  # "file" by 10.
  set(files "")
  set(cases 0)
  set(placed 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^      \"name\": \"(.*)\",$")
      string(REPLACE "\\/" "/" suite "${CMAKE_MATCH_1}")
      string(MD5 s "${suite}")
    elseif(line MATCHES "^          \"name\": \"(.*)\",$")
      string(REPLACE "\\/" "/" case "${CMAKE_MATCH_1}")
      math(EXPR cases "${cases} + 1")
    elseif(line MATCHES "^          \"file\": \"(.*)\",$")
      string(REPLACE "\\/" "/" path "${CMAKE_MATCH_1}")
      get_filename_component(stem "${path}" NAME_WE)
      string(REGEX REPLACE "_test$" "" stem "${stem}")
      string(MD5 f "${stem}")
      if(NOT stem IN_LIST files)
        list(APPEND files "${stem}")
      endif()
      if(NOT suite IN_LIST "suites_${f}")
        list(APPEND "suites_${f}" "${suite}")
      endif()
      if(NOT stem IN_LIST "files_${s}")
        list(APPEND "files_${s}" "${stem}")
      endif()
      list(APPEND "cases_${s}_${f}" "${suite}.${case}")
      math(EXPR placed "${placed} + 1")
    endif()
  endforeach()
  if(files STREQUAL "" OR NOT cases EQUAL placed)
    message(FATAL_ERROR "${program} --gtest_list_tests: ${placed} of ${cases} cases with a source file")
  endif()
  set(text "")
  foreach(stem IN LISTS files)
    string(MD5 f "${stem}")
    set(patterns "")
    foreach(suite IN LISTS "suites_${f}")
      string(MD5 s "${suite}")
      list(LENGTH "files_${s}" spread)
      if(spread EQUAL 1)
        list(APPEND patterns "${suite}.*")
      else()
        # A suite with cases in several files: this file's cases by name.
        list(APPEND patterns ${cases_${s}_${f}})
      endif()
    endforeach()
    list(JOIN patterns ":" filter)
    string(APPEND text
      "add_test([==[${prefix}/${stem}]==] [==[${program}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${prefix}/${stem}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
      " ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS [==[${suites_${f}}]==]"
      " FAIL_REGULAR_EXPRESSION [==[\\[==========\\] 0 tests from]==])\n")
  endforeach()
  file(WRITE "${list_file}" "${text}")
endfunction()
