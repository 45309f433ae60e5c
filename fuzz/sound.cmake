# The WAVE chunk walk of the sound loader.
qv_add_fuzzer(fuzz_wave fuzz_wave.cpp LIBRARY quorvel_core CORPUS corpus/wave ../tests/regress/sound DICT wave.dict)
