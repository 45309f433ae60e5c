# native-build.cmake -- brings the targets a Windows build needs from the native build up to
# date: the native qvhost and the native qvtool tests, which run beside their Windows
# counterparts. The Windows presets reuse the native preset's build (build/native) rather
# than keeping a native tree of their own; a missing one is configured from the native
# preset first. The build takes as many jobs as the native build's generator gives it
# (CMAKE_BUILD_PARALLEL_LEVEL, when set, caps them).
#
#   cmake -DSOURCE=<source dir> -DBUILD=<native build dir> -DTARGETS=a;b -P native-build.cmake
foreach(v SOURCE BUILD TARGETS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "native-build.cmake: -D${v}= is missing")
  endif()
endforeach()

if(NOT EXISTS "${BUILD}/CMakeCache.txt")
  message(STATUS "Configuring the native build in ${BUILD} (the native preset)")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BUILD}" --preset native
    WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the native build in ${BUILD} failed")
  endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD}" --target ${TARGETS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building ${TARGETS} in the native build ${BUILD} failed")
endif()
