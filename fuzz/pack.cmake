# The pack reader over DPMX and DPM2 packs, opened from a file at a base offset.
qv_add_fuzzer(fuzz_pack fuzz_pack.cpp LIBRARY quorvel_core CORPUS corpus/pack DICT pack.dict)
