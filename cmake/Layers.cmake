# Layers.cmake -- one static library per folder of src/, each seeing only the headers of
# itself and of the libraries it links.
#
# Sources include a header by its folder ("pcp/codec.h"). No target has src/ on its
# include path: each folder's headers are reached through a root of their own in the build
# tree (<build>/layers/<folder>/<folder>, a link to src/<folder>), which the folder's
# library hands on to what links it. A file that includes a header of a folder its library
# does not link fails to compile, naming the header. `..` in an include would step around
# the roots, and src/ on an include path would open them all: tests/tree/check_tree.py
# refuses both (tree_rules, tree_layer_roots).

set(QV_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

# A root under <build>/layers/<name> that holds the links `<folder>/<file>` for the given
# files of src/<folder> (the whole folder when no file is named).
function(qv_include_root name folder)
  set(root ${QV_LAYER_ROOTS}/${name})
  if(ARGN)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(f IN LISTS ARGN)
      qv_link_into_build(${CMAKE_SOURCE_DIR}/src/${folder}/${f} ${root}/${folder}/${f})
    endforeach()
  else()
    file(MAKE_DIRECTORY ${root})
    qv_link_into_build(${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder})
  endif()
endfunction()

# Makes `link` a symbolic link to `target`, replacing whatever else is there: a build tree
# copied from another checkout must not compile that checkout's headers.
function(qv_link_into_build target link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL target)
      return()
    endif()
    file(REMOVE ${link})  # the link alone, never what it points to
  elseif(IS_DIRECTORY ${link})
    file(REMOVE_RECURSE ${link})  # a copy in the build tree
  elseif(EXISTS ${link})
    file(REMOVE ${link})
  endif()
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# qv_layer(<folder> [PUBLIC <folder>...] [PRIVATE <folder>...] [LINK <library>...])
#
# Makes quorvel_<folder>_headers (an interface library: the folder's headers and those
# its headers include) and quorvel_<folder> (the folder's code, a static library). PUBLIC
# names the folders whose headers this folder's headers include, PRIVATE those only its
# sources include; LINK outside libraries (system DLLs). The folder's CMakeLists.txt adds
# the sources to quorvel_<folder>.
function(qv_layer folder)
  cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE;LINK" ${ARGN})
  set(lib quorvel_${folder})
  qv_include_root(${folder} ${folder})
  add_library(${lib}_headers INTERFACE)
  target_include_directories(${lib}_headers INTERFACE ${QV_LAYER_ROOTS}/${folder})
  set(public_code "")
  foreach(dep IN LISTS L_PUBLIC)
    if(dep STREQUAL "include")
      target_include_directories(${lib}_headers INTERFACE ${CMAKE_SOURCE_DIR}/include)
    else()
      target_link_libraries(${lib}_headers INTERFACE quorvel_${dep}_headers)
      list(APPEND public_code quorvel_${dep})
    endif()
  endforeach()
  set(private_code "")
  foreach(dep IN LISTS L_PRIVATE)
    if(dep STREQUAL "include")
      target_include_directories(${lib}_headers INTERFACE ${CMAKE_SOURCE_DIR}/include)
    else()
      list(APPEND private_code quorvel_${dep})
    endif()
  endforeach()
  add_library(${lib} STATIC)
  target_link_libraries(${lib}
    PUBLIC ${lib}_headers ${public_code} ${L_LINK}
    PRIVATE quorvel_flags ${private_code})
  qv_core_flags(${lib})
endfunction()

# The core's code reports failures by value; it neither throws nor needs type information,
# and natively it exports nothing but the plug-in's operations.
function(qv_core_flags lib)
  target_compile_options(${lib} PRIVATE -fno-exceptions -fno-rtti)
  if(NOT WIN32)
    set_target_properties(${lib} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  qv_fuzz_instrument(${lib})
endfunction()
