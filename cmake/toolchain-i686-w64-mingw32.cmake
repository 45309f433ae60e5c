# toolchain-i686-w64-mingw32.cmake -- 32-bit Windows with Debian's mingw-w64, run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QV_MINGW_TARGET i686-w64-mingw32)
set(QV_WINE_RUN wine-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
