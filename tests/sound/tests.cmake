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

# The DLL's sound under Wine: a program of its own, so that the main DLL test needs no
# sound server. Its fixture starts PulseAudio with a null sink, a silent stream and a
# recording of the sink's monitor in a private runtime folder, and stops them all at the
# end of the run, also after failures.
if(WIN32 AND QV_SOX)
  set(run_dir ${CMAKE_BINARY_DIR}/sound-run)
  # A Unix socket path holds at most 107 characters.
  string(LENGTH "${run_dir}/xdg/pulse/native" socket_length)
  if(socket_length GREATER 100)
    string(MD5 run_hash "${CMAKE_BINARY_DIR}")
    string(SUBSTRING "${run_hash}" 0 12 run_hash)
    set(run_dir /tmp/qv-sound-${run_hash})
  endif()
  set(fixture ${CMAKE_CURRENT_LIST_DIR}/../win32sound/pulse_fixture.sh)

  add_executable(quorvel_dll_sound_test
    ${CMAKE_CURRENT_LIST_DIR}/../win32sound/sound_dll_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/wave_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../support/pack_writer.cpp)
  target_include_directories(quorvel_dll_sound_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(quorvel_dll_sound_test PRIVATE quorvel_test_host GTest::gtest_main)
  add_dependencies(quorvel_dll_sound_test quorvel quorvel_sound_waves)

  add_test(NAME pulse_start COMMAND sh ${fixture} start ${run_dir})
  set_tests_properties(pulse_start PROPERTIES FIXTURES_SETUP pulse TIMEOUT 60)
  add_test(NAME pulse_stop COMMAND sh ${fixture} stop ${run_dir})
  set_tests_properties(pulse_stop PROPERTIES FIXTURES_CLEANUP pulse TIMEOUT 60)
  add_test(NAME quorvel_dll_sound_test COMMAND quorvel_dll_sound_test)
  set_tests_properties(quorvel_dll_sound_test PROPERTIES
    FIXTURES_REQUIRED "wine;pulse"
    TIMEOUT 300
    ENVIRONMENT "XDG_RUNTIME_DIR=${run_dir}/xdg;PULSE_SERVER=unix:${run_dir}/xdg/pulse/native;QV_SOUND_RECORDING=${run_dir}/monitor.raw;QV_WAVE_DIR=${QV_WAVE_DIR}")
endif()
