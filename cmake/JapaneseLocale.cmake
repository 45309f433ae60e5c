# JapaneseLocale.cmake -- a ja_JP.UTF-8 locale in the build tree, so that Windows programs
# run under Wine as on a Japanese Windows (Wine takes its locale, and so the ANSI code page
# 932, from the Unix locale of the program that starts it).

# Sets `out_var` to the environment (LOCPATH, LANG, LC_ALL) that selects the locale, made
# once from the system's locale sources (Debian's locales package); empty, with a warning,
# where they are missing.
function(qv_japanese_locale out_var)
  set(dir ${CMAKE_BINARY_DIR}/locale)
  if(NOT EXISTS ${dir}/ja_JP.UTF-8/LC_CTYPE)
    find_program(QV_LOCALEDEF localedef NO_CMAKE_FIND_ROOT_PATH)
    if(QV_LOCALEDEF)
      file(MAKE_DIRECTORY ${dir})
      execute_process(COMMAND ${QV_LOCALEDEF} -i ja_JP -f UTF-8 ${dir}/ja_JP.UTF-8 OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
  if(EXISTS ${dir}/ja_JP.UTF-8/LC_CTYPE)
    set(${out_var} "LOCPATH=${dir};LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8" PARENT_SCOPE)
  else()
    message(WARNING "no ja_JP.UTF-8 locale could be made (localedef and Debian's locales package): "
                    "Windows programs are tested under the default locale")
    set(${out_var} "" PARENT_SCOPE)
  endif()
endfunction()
