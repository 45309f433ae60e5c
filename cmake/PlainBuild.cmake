# PlainBuild.cmake -- builds the library and the core test program as for a processor
# without SSE2 (QV_PLAIN_ONLY: no vector branch compiled, warnings as errors) and runs the
# tests there, where every kernel table holds only the plain level. Run by CTest:
#   cmake -DSOURCE_DIR=<tree> -DBINARY_DIR=<build> -DC_COMPILER=<cc> -DCXX_COMPILER=<c++>
#         -DGENERATOR=<generator> -DJOBS=<n> -P PlainBuild.cmake
# The build is kept between runs, so a second run rebuilds only what changed. Without
# debug information, which the check does not need and which costs a third of its time.
foreach(var SOURCE_DIR BINARY_DIR C_COMPILER CXX_COMPILER GENERATOR JOBS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PlainBuild.cmake: ${var} is not set")
  endif()
endforeach()

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the plain build: ${what} failed (${result})")
  endif()
endfunction()

if(NOT EXISTS ${BINARY_DIR}/CMakeCache.txt)
  run_step(configuring ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
    -DQV_PLAIN_ONLY=ON -DQV_BUILD_TOOLS=OFF -DQV_BUILD_BENCH=OFF -DQV_BUILD_REFERENCE=OFF)
endif()
run_step(building ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel ${JOBS} --target quorvel quorvel_tests)
run_step("the core tests" ${CMAKE_COMMAND} -E env QV_TEST_TMP=${BINARY_DIR}/test-tmp
  ${BINARY_DIR}/bin/quorvel_tests --gtest_brief=1)
