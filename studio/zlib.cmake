# zlib.cmake -- zlib for the WebAssembly module, compiled from the sources Debian ships in
# binutils' source package (binutils-source: the tarball carries zlib as binutils builds
# it). Only the zlib folder is unpacked, once, into the build tree.
set(zlib_dir ${CMAKE_BINARY_DIR}/zlib-source)
if(NOT EXISTS ${zlib_dir}/zlib.h)
  if(NOT EXISTS ${QV_ZLIB_SOURCE_TARBALL})
    message(FATAL_ERROR "${QV_ZLIB_SOURCE_TARBALL} is missing: scripts/setup.sh installs binutils-source")
  endif()
  get_filename_component(tar_top ${QV_ZLIB_SOURCE_TARBALL} NAME)
  string(REGEX REPLACE "\\.tar\\.xz$" "" tar_top ${tar_top})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/zlib-unpack)
  execute_process(COMMAND tar -xJf ${QV_ZLIB_SOURCE_TARBALL} ${tar_top}/zlib
                  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/zlib-unpack RESULT_VARIABLE untar)
  if(NOT untar EQUAL 0)
    message(FATAL_ERROR "could not unpack zlib from ${QV_ZLIB_SOURCE_TARBALL}")
  endif()
  file(RENAME ${CMAKE_BINARY_DIR}/zlib-unpack/${tar_top}/zlib ${zlib_dir})
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/zlib-unpack)
endif()
add_library(qv_zlib STATIC
  ${zlib_dir}/adler32.c ${zlib_dir}/compress.c ${zlib_dir}/crc32.c ${zlib_dir}/deflate.c
  ${zlib_dir}/inffast.c ${zlib_dir}/inflate.c ${zlib_dir}/inftrees.c ${zlib_dir}/trees.c
  ${zlib_dir}/uncompr.c ${zlib_dir}/zutil.c)
target_include_directories(qv_zlib SYSTEM PUBLIC ${zlib_dir})
target_compile_options(qv_zlib PRIVATE -Os -DHAVE_UNISTD_H -DHAVE_STDARG_H)
