# QuorvelOptions.cmake -- warnings, sanitizers and platform flags shared by every target.

add_library(quorvel_flags INTERFACE)
target_compile_options(quorvel_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow)

# A build as for a processor without SSE2: the vector branches are left out and the plain
# ones, which no other build compiles alone, are built with warnings as errors (the check
# core_plain_build, cmake/PlainBuild.cmake, makes this build and runs the core tests in it).
option(QV_PLAIN_ONLY "Compile without the vector branches (-U__SSE2__), warnings as errors" OFF)
if(QV_PLAIN_ONLY)
  add_compile_options(-U__SSE2__)
  target_compile_options(quorvel_flags INTERFACE -Werror)
endif()

if(QV_SANITIZE)
  set(QV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${QV_SANITIZER_FLAGS})
  add_link_options(${QV_SANITIZER_FLAGS})
endif()

if(WIN32)
  # SSE2 is part of x86-64 and present on every processor that runs a current 32-bit
  # Windows: the baseline of both DLLs.
  add_compile_options(-msse2 -mfpmath=sse)
  # No libgcc, libstdc++ or libwinpthread DLL beside the plug-in or the test programs.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# With the fuzz targets built, the code they reach carries libFuzzer's coverage hooks too
# (not only the harness files), so that a run is guided by the edges it covers in the
# core, the test support, the substitute host's libraries and qvtool's picture readers.
# Programs that do not link libFuzzer take the sanitizer runtime's empty hooks. The mark
# lets fuzz/CMakeLists.txt refuse a fuzz target that links a library without the hooks.
function(qv_fuzz_instrument)
  foreach(target IN LISTS ARGN)
    set_property(TARGET ${target} PROPERTY QV_FUZZ_INSTRUMENTED ON)
    if(QV_BUILD_FUZZERS)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
endfunction()
