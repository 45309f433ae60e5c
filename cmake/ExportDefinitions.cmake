# ExportDefinitions.cmake -- writes the DLL's .def file from the operation list.
#
# Each operation is exported under its plain name and its decorated name, both leading
# to the one stdcall entry (the compiler's own symbol, name@16):
#   zuvo_gcopy = zuvo_gcopy@16
#   _zuvo_gcopy@16 = zuvo_gcopy@16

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
    string(APPEND text "    ${name} = ${name}@16\n    _${name}@16 = ${name}@16\n")
  endforeach()
  file(CONFIGURE OUTPUT ${def_file} CONTENT "${text}" @ONLY)
endfunction()
