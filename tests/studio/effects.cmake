# effects.cmake -- the page's "Try an effect" in headless Chromium: its canvases against the
# native qvhost's screens for the same calls, and its script lines compiled by the
# interpreter's compiler where the kit is there (QV_HSP_KIT, as for the runtime tests).
# Included by tests/studio/CMakeLists.txt, which builds the native tools beside the page.

include(${CMAKE_SOURCE_DIR}/cmake/HspKit.cmake)
# Running the script lines as well takes a Wine start and half a minute, and the 32-bit
# DLL of the win32 preset: only when asked for.
set(QV_STUDIO_RUNTIME_DLL "" CACHE FILEPATH
  "a 32-bit quorvel.dll (build/win32/bin/quorvel.dll) to run the effects part's script lines with in the real runtime under Wine; empty: they are only compiled")
set(qv_effects_runtime)
if(QV_STUDIO_RUNTIME_DLL)
  set(qv_effects_runtime --dll ${QV_STUDIO_RUNTIME_DLL})
endif()

add_test(NAME studio_effects
  COMMAND ${QV_STUDIO_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/effects_page.py
    --page ${QV_STUDIO_PAGE}
    --qvhost ${native_tool}/bin/qvhost
    --qvtool ${native_tool}/bin/qvtool
    --kit ${QV_HSP_KIT}
    --declarations ${CMAKE_BINARY_DIR}/studio/quorvel.as
    --work ${CMAKE_BINARY_DIR}/test-tmp/studio-effects
    ${qv_effects_runtime})
set_tests_properties(studio_effects PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
