# toolchain-x86_64-w64-mingw32.cmake -- 64-bit Windows with Debian's mingw-w64, run under
# Wine's 64-bit loader.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QV_MINGW_TARGET x86_64-w64-mingw32)
set(QV_WINE_RUN wine64-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
