# mingw-w64.cmake -- what both Windows toolchain files share: Debian's mingw-w64 compilers
# for QV_MINGW_TARGET (a target triple), its libraries and headers only, and the programs
# run under Wine through QV_WINE_RUN.

# The posix thread model brings std::mutex, which GoogleTest needs; everything is linked
# -static, so nothing imports libwinpthread-1.dll.
set(CMAKE_SYSTEM_NAME Windows)
find_program(CMAKE_C_COMPILER NAMES ${QV_MINGW_TARGET}-gcc-posix ${QV_MINGW_TARGET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QV_MINGW_TARGET}-g++-posix ${QV_MINGW_TARGET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QV_MINGW_TARGET}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/${QV_WINE_RUN})
