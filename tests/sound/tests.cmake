# tests.cmake (sound) -- WAVE files written by a real audio tool for the sound tests, and,
# in the Windows build, the sound test of the DLL under Wine with PulseAudio's null sink.

# Each file: name, sox options, tone frequency. sox writes every one of them with its own
# chunk layout (16-byte formats, an 18-byte float format with a "fact" chunk, a 40-byte
# extensible format), and the raw samples beside it.
set(QV_WAVE_DIR ${CMAKE_BINARY_DIR}/test-data/wave)
set(qv_real_waves
  "u8_mono_22050|-r 22050 -c 1 -b 8 -e unsigned-integer|440"
  "u8_stereo_8000|-r 8000 -c 2 -b 8 -e unsigned-integer|330"
  "s16_mono_11025|-r 11025 -c 1 -b 16 -e signed-integer|550"
  "s16_stereo_44100|-r 44100 -c 2 -b 16 -e signed-integer|660"
  "f32_mono_32000|-r 32000 -c 1 -b 32 -e floating-point|770"
  "s24_stereo_48000|-r 48000 -c 2 -b 24 -e signed-integer|880")

find_program(QV_SOX sox)
if(QV_SOX)
  set(outputs "")
  foreach(entry IN LISTS qv_real_waves)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 options)
    list(GET parts 2 hz)
    separate_arguments(options UNIX_COMMAND "${options}")
    set(wav ${QV_WAVE_DIR}/${name}.wav)
    set(raw ${QV_WAVE_DIR}/${name}.raw)
    # No dither, so that the files are the same on every build.
    add_custom_command(OUTPUT ${wav} ${raw}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_WAVE_DIR}
      COMMAND ${QV_SOX} -D -n ${options} ${wav} synth 0.6 sine ${hz} vol 0.5
      COMMAND ${QV_SOX} -D ${wav} -t raw ${raw}
      COMMENT "Writing ${name}.wav with sox"
      VERBATIM)
    list(APPEND outputs ${wav} ${raw})
  endforeach()
  add_custom_target(quorvel_sound_waves ALL DEPENDS ${outputs})
  add_dependencies(quorvel_tests quorvel_sound_waves)
  target_compile_definitions(quorvel_tests PRIVATE QV_WAVE_DIR="${QV_WAVE_DIR}")
else()
  message(STATUS "sox not found: the sound tests over real WAVE files are skipped")
endif()
