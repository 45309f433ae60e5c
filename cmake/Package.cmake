# Package.cmake -- what a user downloads: install rules and the release archive (CPack ZIP).
# Included at the end of the top-level list, once every target it installs exists.
#
#   cmake --build --preset win32 --target package
#       ->  build/win32/quorvel-<version>-win32-win64.zip (-win32.zip without the 64-bit DLL)
#
# The archive is laid out as the interpreter's folder is, with no folder of its own around
# it, so that unzipping it over an installation puts every file where it is used: the
# 32-bit plug-in at the top beside the runtime (which, like the editor's test runs, loads
# plug-ins from its own folder), the declarations in common/, the keyword help in hsphelp/
# (Japanese) and hsphelp_en/ (English), the samples in sample/quorvel/, the reference in
# doclib/quorvel/. What has no place of the interpreter's own goes into folders named for
# the plug-in: the 64-bit plug-in in quorvel_x64/, the tools in quorvel_tools/ (with a copy
# of the plug-in of their own width, which qvhost loads from its own folder). Every file at
# the top carries the plug-in's name, so that none replaces one of the interpreter's.

if(NOT WIN32)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(qv_plugin_dir quorvel_x64)
  set(qv_package_suffix win64)
else()
  set(qv_plugin_dir .)
  set(qv_package_suffix win32)
endif()
set(qv_tools_dir quorvel_tools)

set(QV_PACKAGE_WIN64_DLL "" CACHE FILEPATH
  "A 64-bit quorvel.dll to ship in the 32-bit build's archive as quorvel_x64/quorvel.dll (left out when empty or missing)")
set(qv_with_win64 OFF)
if(qv_package_suffix STREQUAL "win32" AND QV_PACKAGE_WIN64_DLL)
  if(EXISTS "${QV_PACKAGE_WIN64_DLL}")
    set(qv_with_win64 ON)
    set(qv_package_suffix win32-win64)
  else()
    message(WARNING "QV_PACKAGE_WIN64_DLL names ${QV_PACKAGE_WIN64_DLL}, which does not exist: the archive has no quorvel_x64/quorvel.dll")
  endif()
endif()

install(TARGETS quorvel RUNTIME DESTINATION ${qv_plugin_dir} LIBRARY DESTINATION ${qv_plugin_dir})
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quorvel.as DESTINATION common)
if(qv_with_win64)
  install(FILES "${QV_PACKAGE_WIN64_DLL}" DESTINATION quorvel_x64 RENAME quorvel.dll)
endif()

# The readme in both languages and the licence, with Windows line ends (Notepad of every
# version shows them; the byte order mark of the sources tells it the text is UTF-8).
set(qv_release_dir ${CMAKE_BINARY_DIR}/release)
foreach(from_to docs/release/quorvel_readme_ja.txt=quorvel_readme_ja.txt docs/release/quorvel_readme_en.txt=quorvel_readme_en.txt
                LICENSE=quorvel_license.txt)
  string(REPLACE "=" ";" ft "${from_to}")
  list(GET ft 0 from)
  list(GET ft 1 to)
  configure_file(${CMAKE_SOURCE_DIR}/${from} ${qv_release_dir}/${to} @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${qv_release_dir}/${to} DESTINATION .)
endforeach()

# The tools, stripped in the install tree (their debug information stays in the build
# folder's copies), beside a plug-in of their own width and their call scripts.
foreach(tool qvhost qvtool)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${qv_tools_dir})
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${qv_tools_dir}/$<TARGET_FILE_NAME:${tool}>\" COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endforeach()
if(TARGET qvhost)
  install(TARGETS quorvel RUNTIME DESTINATION ${qv_tools_dir} LIBRARY DESTINATION ${qv_tools_dir})
  install(DIRECTORY examples/ DESTINATION ${qv_tools_dir}/examples FILES_MATCHING PATTERN "*.qvs")
endif()

if(TARGET keyword_help)
  install(FILES ${QV_HELP_DIR}/hsphelp/quorvel.hs DESTINATION hsphelp)
  install(FILES ${QV_HELP_DIR}/hsphelp_en/quorvel.hs DESTINATION hsphelp_en)
endif()
if(TARGET reference)
  install(DIRECTORY ${QV_REFERENCE_DIR}/ DESTINATION doclib/quorvel)
endif()
# The samples in the interpreter's language, as the target that makes them lays them out.
if(TARGET samples)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/sample/quorvel/ DESTINATION sample/quorvel)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the quorvel developers")
set(CPACK_PACKAGE_FILE_NAME quorvel-${PROJECT_VERSION}-${qv_package_suffix})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)

# The release archive is the 32-bit build's (it carries the 64-bit plug-in in quorvel_x64/),
# so only that build checks it.
if(NOT QV_BUILD_TESTS OR NOT qv_package_suffix MATCHES "^win32")
  return()
endif()

# The archive made as the package target makes it, unpacked, checked against the list of
# what ships, a call script run through the unpacked qvhost.exe under Wine, and, with the
# interpreter kit, the archive unzipped over an interpreter folder and a script compiled
# and run there as the editor runs it.
set(qv_package_check ${CMAKE_SOURCE_DIR}/tests/package/check_package.cmake)
set(qv_package_work ${CMAKE_BINARY_DIR}/test-tmp/package)
set(qv_package_parts "")
foreach(part_target qvtool=qvtool reference=reference help=keyword_help samples=samples)
  string(REPLACE "=" ";" pt "${part_target}")
  list(GET pt 0 part)
  list(GET pt 1 target)
  if(TARGET ${target})
    list(APPEND qv_package_parts ${part})
  endif()
endforeach()
if(qv_with_win64)
  list(APPEND qv_package_parts win64)
endif()
if(TARGET reference AND EXISTS "${QV_STUDIO_PAGE_FILE}")
  list(APPEND qv_package_parts studio)
endif()
add_test(NAME package_unpack
  COMMAND ${CMAKE_COMMAND} -DMODE=unpack -DCPACK_CONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
    -DWORK=${qv_package_work} -DNAME=quorvel-${PROJECT_VERSION}-${qv_package_suffix}.zip -P ${qv_package_check})
find_program(QV_OBJDUMP64 NAMES x86_64-w64-mingw32-objdump)
add_test(NAME package_contents
  COMMAND ${CMAKE_COMMAND} -DMODE=contents -DWORK=${qv_package_work}
    -DLIST=${CMAKE_SOURCE_DIR}/tests/package/contents.txt -DOBJDUMP=${CMAKE_OBJDUMP} "-DOBJDUMP64=${QV_OBJDUMP64}"
    "-DWITH=${qv_package_parts}" -P ${qv_package_check})
add_test(NAME package_runs_sample
  COMMAND ${CMAKE_COMMAND} -DMODE=run -DWORK=${qv_package_work}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DSCRIPT=quorvel_tools/examples/rectangle_copies.qvs -P ${qv_package_check})
set_tests_properties(package_unpack PROPERTIES FIXTURES_SETUP package)
set_tests_properties(package_contents PROPERTIES FIXTURES_REQUIRED package)
set_tests_properties(package_runs_sample PROPERTIES FIXTURES_REQUIRED "package;wine")
# The interpreter folder test needs the kit and the X display of the runtime tests
# (tests/runtime/tests.cmake); without them it is left out, as those tests are.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND AND EXISTS "${QV_HSP_KIT}/tools/hspcmp" AND EXISTS "${QV_HSP_KIT}/win32/hsp3.exe")
  add_test(NAME package_over_interpreter
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/package/install_run.py --kit ${QV_HSP_KIT}
      --unpacked ${qv_package_work}/unpacked --work ${qv_package_work}/over-interpreter
      --display-file ${CMAKE_BINARY_DIR}/runtime/display/display ${CMAKE_SOURCE_DIR}/tests/package/installed.hsp)
  set_tests_properties(package_over_interpreter PROPERTIES FIXTURES_REQUIRED "package;wine;hsp_display" TIMEOUT 120)
endif()
