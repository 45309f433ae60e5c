# tests.cmake (runtime) -- scripts in the interpreter's own language, compiled with the
# interpreter kit and run in its real runtime under Wine with the DLL just built beside
# them. The kit (compiler, 32- and 64-bit runtimes, pack writers) is found through
# QV_HSP_KIT; without it the group is skipped, and the test run says so.
#
# qv_add_runtime_test(<name> SCRIPT <file.hsp> [FILES <file>...] [TIMEOUT <s>]
#                     [ALLOW_WARNINGS])
#   compiles and runs the script in the runtime of this build's width; the script traps
#   its errors and writes <script name>.log ending with END (see hsp_run.py).
# Every such test requires the fixtures "wine" and "hsp_display" (one X display and the
# prefix's window setting for the whole run).
# runtime_conformance (conformance.py) runs the table of conformance_cases.py in the
# runtime and through qvhost.exe and compares the two runs byte for byte.

if(NOT WIN32)
  return()
endif()

include(${CMAKE_SOURCE_DIR}/cmake/HspKit.cmake)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QV_HSP_BITS 64)
  set(qv_hsp_runtime "${QV_HSP_KIT}/win64/hsp3_64.exe")
else()
  set(QV_HSP_BITS 32)
  set(qv_hsp_runtime "${QV_HSP_KIT}/win32/hsp3.exe")
endif()

find_package(Python3 COMPONENTS Interpreter)
if(NOT EXISTS "${QV_HSP_KIT}/tools/hspcmp" OR NOT EXISTS "${qv_hsp_runtime}" OR NOT Python3_FOUND)
  set(QV_HSP_KIT_FOUND OFF)
  set(why "no interpreter kit at ${QV_HSP_KIT} (tools/hspcmp and ${qv_hsp_runtime} are needed)")
  if(NOT Python3_FOUND)
    set(why "no python3")
  endif()
  message(STATUS "Tests in the interpreter's runtime: skipped, ${why}; "
                 "point -DQV_HSP_KIT=<folder> (or the environment variable QV_HSP_KIT) at an interpreter kit")
  add_test(NAME runtime_skipped COMMAND ${CMAKE_COMMAND} -E echo
    "The tests in the interpreter's runtime are skipped: ${why}. Configure with -DQV_HSP_KIT=<kit folder> to run them.")
  set_tests_properties(runtime_skipped PROPERTIES SKIP_REGULAR_EXPRESSION "are skipped")
  function(qv_add_runtime_test)
  endfunction()
  set_property(GLOBAL PROPERTY QV_HSP_KIT_MISSING "${why}")
  return()
endif()
set(QV_HSP_KIT_FOUND ON)
# The benchmark in the runtime (bench/win32) runs in the same kit and bitness.
set_property(GLOBAL PROPERTY QV_HSP_BITS ${QV_HSP_BITS})
message(STATUS "Tests in the interpreter's runtime: ${qv_hsp_runtime}")

set(QV_HSP_RUN_DIR ${CMAKE_BINARY_DIR}/runtime)
set(QV_HSP_RUNNER ${CMAKE_CURRENT_LIST_DIR}/hsp_run.py)
set(qv_display_fixture ${CMAKE_CURRENT_LIST_DIR}/display_fixture.sh)
add_test(NAME hsp_display_start COMMAND sh ${qv_display_fixture} start ${QV_HSP_RUN_DIR}/display)
set_tests_properties(hsp_display_start PROPERTIES FIXTURES_SETUP hsp_display FIXTURES_REQUIRED wine TIMEOUT 60)
add_test(NAME hsp_display_stop COMMAND sh ${qv_display_fixture} stop ${QV_HSP_RUN_DIR}/display)
set_tests_properties(hsp_display_stop PROPERTIES FIXTURES_CLEANUP hsp_display FIXTURES_REQUIRED wine TIMEOUT 60)

function(qv_add_runtime_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ALLOW_WARNINGS" "SCRIPT;TIMEOUT" "FILES")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()
  set(flags "")
  if(arg_ALLOW_WARNINGS)
    list(APPEND flags --allow-warnings)
  endif()
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${QV_HSP_RUNNER}
      --kit ${QV_HSP_KIT} --bits ${QV_HSP_BITS}
      --dll $<TARGET_FILE:quorvel> --declarations ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quorvel.as
      --work ${QV_HSP_RUN_DIR}/${name} --display-file ${QV_HSP_RUN_DIR}/display/display
      --timeout ${arg_TIMEOUT} ${flags} ${arg_SCRIPT} ${arg_FILES})
  math(EXPR whole "${arg_TIMEOUT} + 30")
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine;hsp_display" TIMEOUT ${whole})
endfunction()

qv_add_runtime_test(runtime_smoke SCRIPT ${CMAKE_CURRENT_LIST_DIR}/smoke.hsp)
# The trace goes on writing after the script saves a file (the runtime's bsave closes every
# C stream of the process).
qv_add_runtime_test(runtime_trace_after_bsave SCRIPT ${CMAKE_CURRENT_LIST_DIR}/trace_after_bsave.hsp)
set_tests_properties(runtime_trace_after_bsave PROPERTIES ENVIRONMENT "QUORVEL_TRACE=trace.log")
# Refusals the trace once missed, run where game makers meet them: one line each.
qv_add_runtime_test(runtime_trace_refusals SCRIPT ${CMAKE_CURRENT_LIST_DIR}/trace_refusals.hsp)
set_tests_properties(runtime_trace_refusals PROPERTIES ENVIRONMENT "QUORVEL_TRACE=trace.log")

# One table of calls (conformance_cases.py) run in the runtime and through qvhost.exe, with
# packs made by the interpreter's own writers and the loaders' files made by qvtool.
add_test(NAME runtime_conformance
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/conformance.py
    --kit ${QV_HSP_KIT} --bits ${QV_HSP_BITS}
    --dll $<TARGET_FILE:quorvel> --declarations ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quorvel.as
    --qvhost $<TARGET_FILE:qvhost> --emulator ${CMAKE_CROSSCOMPILING_EMULATOR}
    --qvtool ${QV_NATIVE_BUILD}/bin/qvtool
    --work ${QV_HSP_RUN_DIR}/conformance --display-file ${QV_HSP_RUN_DIR}/display/display)
set_tests_properties(runtime_conformance PROPERTIES FIXTURES_REQUIRED "wine;hsp_display" TIMEOUT 240)

# Every ```hsp block of the README and of the reference's pages (the opening page, the
# operations' texts and the guides docs/CMakeLists.txt names), run verbatim
# (doc_scripts.py), with the files they name made by this build's qvtool (the tools are
# added after the tests).
if(QV_BUILD_TOOLS)
  set(qv_doc_documents ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/reference/index.md
    ${CMAKE_SOURCE_DIR}/src/plugin/operations.md ${CMAKE_SOURCE_DIR}/docs/trace.md
    ${CMAKE_SOURCE_DIR}/docs/versions.md ${CMAKE_SOURCE_DIR}/tools/qvhost/README.md
    ${CMAKE_SOURCE_DIR}/tools/qvtool/README.md)
  # The 64-bit run takes each document's blocks in the other order, so that no block
  # passes only through what the one before it left behind.
  set(qv_doc_order "")
  if(QV_HSP_BITS EQUAL 64)
    set(qv_doc_order --reversed)
  endif()
  add_test(NAME runtime_doc_scripts
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/doc_scripts.py
      --kit ${QV_HSP_KIT} --bits ${QV_HSP_BITS}
      --dll $<TARGET_FILE:quorvel> --declarations ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quorvel.as
      --qvtool $<TARGET_FILE:qvtool> --null-audio ${CMAKE_SOURCE_DIR}/tools/qvhost/null-audio.conf
      --work ${QV_HSP_RUN_DIR}/doc_scripts --display-file ${QV_HSP_RUN_DIR}/display/display
      ${qv_doc_order} ${qv_doc_documents})
  set_tests_properties(runtime_doc_scripts PROPERTIES FIXTURES_REQUIRED "wine;hsp_display" TIMEOUT 180)
endif()

# A game built by the kit's own exe builder, and packs made by its own writer: every
# member read through the runtime's reader and through the plug-in's own.
add_test(NAME runtime_game_pack
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/game_pack.py
    --kit ${QV_HSP_KIT} --bits ${QV_HSP_BITS}
    --dll $<TARGET_FILE:quorvel> --declarations ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quorvel.as
    --work ${QV_HSP_RUN_DIR}/game_pack --display-file ${QV_HSP_RUN_DIR}/display/display
    ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(runtime_game_pack PROPERTIES FIXTURES_REQUIRED "wine;hsp_display" TIMEOUT 300)
