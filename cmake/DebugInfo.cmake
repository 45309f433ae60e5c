# DebugInfo.cmake -- the plug-in ships stripped, with its debug information kept in the build.

# Splits a DLL's debug information into <file>.debug beside it, strips the DLL and links
# the two (.gnu_debuglink), after every link. Everything that loads the DLL from the
# build folder, the tests included, meets the stripped file that ships.
function(qv_split_debug_info target)
  if(NOT CMAKE_OBJCOPY OR NOT CMAKE_STRIP)
    message(FATAL_ERROR "splitting debug information needs objcopy and strip (CMAKE_OBJCOPY, CMAKE_STRIP)")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE_NAME:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Keeping the debug information of $<TARGET_FILE_NAME:${target}> beside it and stripping it"
    VERBATIM)
endfunction()
