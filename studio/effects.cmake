# effects.cmake -- the studio's effects module: effects.cpp and the built-in picture it embeds.
#
# qv_add_studio_effects(<target> [MODULE]) compiles effects.cpp into the target with the
# sample's PCP image and palette file written as C arrays into the build folder. A native
# test program links the core, which holds the operations; the page's module (MODULE)
# takes the transfers' export wrappers and the trace they write by file, beside the parts
# of the core it already has, and the interpreter's declarations file that the page's
# script lines include, for the tests that compile them.

set(QV_STUDIO_EFFECTS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(qv_write_byte_array out_var file name)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line keep the file readable and the compiler's lines short.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  set(${out_var} "const std::uint8_t ${name}[] = {\n    ${bytes}\n};\n" PARENT_SCOPE)
endfunction()

function(qv_add_studio_effects target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MODULE" "" "")
  set(dir ${CMAKE_BINARY_DIR}/studio_effects)
  set(inc ${dir}/effects_sample.inc)
  set(pcp ${QV_STUDIO_EFFECTS_DIR}/effects_sample.pcp)
  set(pal ${QV_STUDIO_EFFECTS_DIR}/effects_sample.pal)
  qv_write_byte_array(pcp_array ${pcp} kSamplePcp)
  qv_write_byte_array(pal_array ${pal} kSamplePal)
  set(text "// effects_sample.inc -- written by studio/effects.cmake from effects_sample.pcp and .pal.\n${pcp_array}${pal_array}")
  # Written only when it changes, so that a new configure rebuilds nothing.
  if(EXISTS ${inc})
    file(READ ${inc} old)
  endif()
  if(NOT "${old}" STREQUAL "${text}")
    file(WRITE ${inc} "${text}")
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pcp} ${pal})
  target_sources(${target} PRIVATE ${QV_STUDIO_EFFECTS_DIR}/effects.cpp)
  target_include_directories(${target} PRIVATE ${dir} ${QV_STUDIO_EFFECTS_DIR})
  if(arg_MODULE)
    set(plugin ${CMAKE_SOURCE_DIR}/src/plugin)
    target_sources(${target} PRIVATE ${plugin}/exports_blit.cpp ${plugin}/exports_blit_pattern.cpp
      ${plugin}/exports_blit_shape.cpp ${plugin}/trace_call.cpp)
    include(${CMAKE_SOURCE_DIR}/cmake/ExportDefinitions.cmake)
    qv_write_declarations(${plugin}/operations.h ${CMAKE_BINARY_DIR}/studio/quorvel.as)
  endif()
endfunction()
