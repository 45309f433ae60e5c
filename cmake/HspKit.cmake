# HspKit.cmake -- where the interpreter kit lies (QV_HSP_KIT), for every test that uses its
# compiler or runtimes: the environment variable of that name at configure time, else
# ../shared/hsp beside the source tree.
set(qv_default_kit "$ENV{QV_HSP_KIT}")
if(NOT qv_default_kit)
  get_filename_component(qv_default_kit "${CMAKE_SOURCE_DIR}/../shared/hsp" ABSOLUTE)
endif()
set(QV_HSP_KIT "${qv_default_kit}" CACHE PATH
  "the interpreter kit (tools/hspcmp, win32/hsp3.exe, win64/hsp3_64.exe) for the tests in the real runtime")
