# Package.cmake -- what a user downloads: install rules and the release archive (CPack ZIP).
# Included at the end of the top-level list, once every target it installs exists.
#
#   cmake --build --preset win32 --target package   ->  build/win32/quorvel-<version>-win32.zip
#
# The archive's top folder holds quorvel.as, LICENSE, the reference (reference/) and the
# sample scripts (examples/); each processor's plug-in has its own folder, x86/ and x64/,
# so that a game can ship the one its runtime loads. The 32-bit tools sit in x86/ beside
# the 32-bit plug-in, which qvhost.exe loads from its own folder.

if(NOT WIN32)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(qv_arch_dir x64)
  set(qv_package_suffix win64)
else()
  set(qv_arch_dir x86)
  set(qv_package_suffix win32)
endif()

set(QV_PACKAGE_WIN64_DLL "" CACHE FILEPATH
  "A 64-bit quorvel.dll to ship in the 32-bit build's archive as x64/quorvel.dll (left out when empty or missing)")

install(TARGETS quorvel RUNTIME DESTINATION ${qv_arch_dir} LIBRARY DESTINATION ${qv_arch_dir})
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quorvel.as LICENSE DESTINATION .)
if(qv_arch_dir STREQUAL "x86" AND QV_PACKAGE_WIN64_DLL)
  if(EXISTS "${QV_PACKAGE_WIN64_DLL}")
    install(FILES "${QV_PACKAGE_WIN64_DLL}" DESTINATION x64 RENAME quorvel.dll)
  else()
    message(WARNING "QV_PACKAGE_WIN64_DLL names ${QV_PACKAGE_WIN64_DLL}, which does not exist: the archive has no x64/quorvel.dll")
  endif()
endif()

# The tools beside the plug-in, stripped in the install tree (their debug information stays
# in the build folder's copies).
foreach(tool qvhost qvtool)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${qv_arch_dir})
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${qv_arch_dir}/$<TARGET_FILE_NAME:${tool}>\" COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endforeach()

install(DIRECTORY examples/ DESTINATION examples FILES_MATCHING PATTERN "*.qvs")
if(TARGET reference)
  install(DIRECTORY ${QV_REFERENCE_DIR}/ DESTINATION reference)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the quorvel developers")
set(CPACK_PACKAGE_FILE_NAME quorvel-${PROJECT_VERSION}-${qv_package_suffix})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)

# The release archive is the 32-bit build's (it carries the 64-bit plug-in in x64/), so
# only that build checks it.
if(NOT QV_BUILD_TESTS OR NOT qv_arch_dir STREQUAL "x86")
  return()
endif()

# The archive made as the package target makes it, unpacked, checked against the list of
# what ships, and a sample script run from the unpacked folder under Wine.
set(qv_package_check ${CMAKE_SOURCE_DIR}/tests/package/check_package.cmake)
set(qv_package_work ${CMAKE_BINARY_DIR}/test-tmp/package)
set(qv_package_parts "")
if(TARGET qvtool)
  list(APPEND qv_package_parts qvtool)
endif()
if(TARGET reference)
  list(APPEND qv_package_parts reference)
endif()
if(qv_arch_dir STREQUAL "x86" AND QV_PACKAGE_WIN64_DLL AND EXISTS "${QV_PACKAGE_WIN64_DLL}")
  list(APPEND qv_package_parts win64)
endif()
add_test(NAME package_unpack
  COMMAND ${CMAKE_COMMAND} -DMODE=unpack -DCPACK_CONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
    -DWORK=${qv_package_work} -P ${qv_package_check})
find_program(QV_OBJDUMP64 NAMES x86_64-w64-mingw32-objdump)
add_test(NAME package_contents
  COMMAND ${CMAKE_COMMAND} -DMODE=contents -DWORK=${qv_package_work}
    -DLIST=${CMAKE_SOURCE_DIR}/tests/package/contents.txt -DOBJDUMP=${CMAKE_OBJDUMP} "-DOBJDUMP64=${QV_OBJDUMP64}"
    "-DWITH=${qv_package_parts}" -P ${qv_package_check})
add_test(NAME package_runs_sample
  COMMAND ${CMAKE_COMMAND} -DMODE=run -DWORK=${qv_package_work}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DSCRIPT=examples/rectangle_copies.qvs -P ${qv_package_check})
set_tests_properties(package_unpack PROPERTIES FIXTURES_SETUP package)
set_tests_properties(package_contents PROPERTIES FIXTURES_REQUIRED package)
set_tests_properties(package_runs_sample PROPERTIES FIXTURES_REQUIRED "package;wine")
