# samples.cmake (runtime) -- every sample of samples/ runs in the interpreter's runtime by
# itself, from the folder the target samples makes, and its key screens are checked:
# against qvhost running the same calls (tests/runtime/samples/<name>.qvs), or against the
# digests in samples.sha256 where the screen follows recorded input.
#
# qv_add_sample_test(<name> (FRAMES <n> | DEMO <file>) [EXPECT] [HASHES] [LOG <line>...])
# LOG names lines the sample's log must hold.

if(NOT WIN32 OR NOT QV_HSP_KIT_FOUND OR NOT QV_BUILD_TOOLS)
  return()
endif()

set(qv_samples_check ${CMAKE_CURRENT_LIST_DIR}/samples_check.py)
set(qv_samples_dir ${CMAKE_BINARY_DIR}/sample/quorvel)

function(qv_add_sample_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXPECT;HASHES" "FRAMES;DEMO" "LOG")
  set(args "")
  if(arg_FRAMES)
    list(APPEND args --frames ${arg_FRAMES})
  else()
    list(APPEND args --demo ${arg_DEMO})
  endif()
  if(arg_EXPECT)
    list(APPEND args --emulator ${CMAKE_CROSSCOMPILING_EMULATOR} --qvhost $<TARGET_FILE:qvhost>
      --expect ${CMAKE_CURRENT_LIST_DIR}/samples/${name}.qvs)
  endif()
  foreach(line IN LISTS arg_LOG)
    list(APPEND args --log-line ${line})
  endforeach()
  if(arg_HASHES)
    list(APPEND args --hashes ${CMAKE_CURRENT_LIST_DIR}/samples.sha256)
  endif()
  add_test(NAME sample_${name}
    COMMAND ${Python3_EXECUTABLE} ${qv_samples_check}
      --kit ${QV_HSP_KIT} --bits ${QV_HSP_BITS}
      --dll $<TARGET_FILE:quorvel> --declarations ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quorvel.as
      --samples ${qv_samples_dir} --work ${QV_HSP_RUN_DIR}/sample_${name}
      --display-file ${QV_HSP_RUN_DIR}/display/display --timeout 60 ${args} ${name})
  set_tests_properties(sample_${name} PROPERTIES FIXTURES_REQUIRED "wine;hsp_display" TIMEOUT 90)
endfunction()

# 30 frames of 16 ms each: about half a second a sample.
qv_add_sample_test(01_transfers FRAMES 30 EXPECT)
qv_add_sample_test(02_zoom_rotate FRAMES 30 EXPECT)
qv_add_sample_test(03_patterns FRAMES 30 EXPECT)
qv_add_sample_test(04_pcp_images FRAMES 30 EXPECT)
qv_add_sample_test(05_image_bank FRAMES 30 EXPECT)
qv_add_sample_test(06_sound FRAMES 30 EXPECT)
qv_add_sample_test(07_input_timing FRAMES 30 EXPECT)
# The game plays a recorded game: the title, a round with two catches and a jump, the
# results and the title again; its screens (the round's last frame and the last frame)
# follow that input, so digests check them. Its sound device opens (into ALSA's null
# device) for the window: opened while a buffer was current it would stay silent.
qv_add_sample_test(game DEMO ${CMAKE_CURRENT_LIST_DIR}/samples_game_demo.txt HASHES
  LOG "zuvo_dsinit: 0")

# The game shipped as one executable by the steps of samples/README.md: its #pack lines,
# the kit's exe builder, game.exe alone with quorvel.dll; the same recorded game must draw
# the same screens.
add_test(NAME sample_game_shipped
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/game_shipped.py
    --kit ${QV_HSP_KIT} --bits ${QV_HSP_BITS}
    --dll $<TARGET_FILE:quorvel> --declarations ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quorvel.as
    --samples ${qv_samples_dir} --readme ${CMAKE_SOURCE_DIR}/samples/README.md
    --emulator ${CMAKE_CROSSCOMPILING_EMULATOR} --qvtool $<TARGET_FILE:qvtool>
    --demo ${CMAKE_CURRENT_LIST_DIR}/samples_game_demo.txt
    --hashes ${CMAKE_CURRENT_LIST_DIR}/samples.sha256
    --work ${QV_HSP_RUN_DIR}/sample_game_shipped --display-file ${QV_HSP_RUN_DIR}/display/display)
set_tests_properties(sample_game_shipped PROPERTIES FIXTURES_REQUIRED "wine;hsp_display" TIMEOUT 180)
