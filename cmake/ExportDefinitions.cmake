# ExportDefinitions.cmake -- writes the DLL's .def file from the operation list.
#
# Each operation is exported under its plain name and its decorated name, both leading
# to the one entry. On 32-bit x86 that entry is the compiler's stdcall symbol, name@16:
#   zuvo_gcopy = zuvo_gcopy@16
#   _zuvo_gcopy@16 = zuvo_gcopy@16
# x64 has one calling convention and no decoration, so the entry is the plain symbol and
# the decorated name (which the 64-bit runtime binds as well) is an alias of it:
#   zuvo_gcopy
#   _zuvo_gcopy@16 = zuvo_gcopy

function(qv_read_operations list_file out_var)
  file(STRINGS ${list_file} lines REGEX "^QV_OPERATION\\(")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^QV_OPERATION\\(([A-Za-z_0-9]+),.*" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
endfunction()

function(qv_write_def_file list_file def_file)
  qv_read_operations(${list_file} names)
  set(text "LIBRARY quorvel.dll\nEXPORTS\n")
  foreach(name IN LISTS names)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      string(APPEND text "    ${name}\n    _${name}@16 = ${name}\n")
    else()
      string(APPEND text "    ${name} = ${name}@16\n    _${name}@16 = ${name}@16\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${def_file} CONTENT "${text}" @ONLY)
endfunction()

# Writes the interpreter's declarations file from the operation list: one #func global line
# per operation (global: a script's modules call the operations too, not only its main
# part), the plain name twice (the script's command, then the DLL symbol, which the
# interpreter decorates and binds as _name@16; unquoted, so that the script's status is
# the negated return value), and one type per argument slot:
#   INT -> int, TEXT -> str, VAR -> var, SCREEN -> bmscr (the current screen, implicit),
#   HOSTINFO -> pexinfo (the runtime's plug-in info record, implicit), UNUSED -> int.
function(qv_write_declarations list_file out_file)
  file(STRINGS ${list_file} lines REGEX "^QV_OPERATION\\(")
  set(text "; quorvel.as -- declarations of quorvel.dll's operations for scripts.\n")
  string(APPEND text "; Generated from the plug-in's operation list; do not edit.\n")
  string(APPEND text "; #include \"quorvel.as\" makes every operation a command; its status is in stat.\n\n")
  string(APPEND text "#ifndef __quorvel__\n#define __quorvel__\n\n#uselib \"quorvel.dll\"\n")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^QV_OPERATION\\(([A-Za-z_0-9]+), *([A-Z]+), *([A-Z]+), *([A-Z]+), *([A-Z]+)\\)" m "${line}")
    if(NOT m)
      message(FATAL_ERROR "operation list: cannot read the line '${line}'")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(types "")
    foreach(i 2 3 4 5)
      set(kind ${CMAKE_MATCH_${i}})
      if(kind STREQUAL "INT" OR kind STREQUAL "UNUSED")
        list(APPEND types int)
      elseif(kind STREQUAL "TEXT")
        list(APPEND types str)
      elseif(kind STREQUAL "VAR")
        list(APPEND types var)
      elseif(kind STREQUAL "SCREEN")
        list(APPEND types bmscr)
      elseif(kind STREQUAL "HOSTINFO")
        list(APPEND types pexinfo)
      else()
        message(FATAL_ERROR "operation list: unknown slot kind ${kind} of ${name}")
      endif()
    endforeach()
    list(JOIN types "," typetext)
    string(APPEND text "#func global ${name} ${name} ${typetext}\n")
  endforeach()
  string(APPEND text "\n#endif\n")
  file(CONFIGURE OUTPUT ${out_file} CONTENT "${text}" @ONLY NEWLINE_STYLE CRLF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
endfunction()
