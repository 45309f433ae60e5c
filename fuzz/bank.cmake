# The image bank's loaders: PCP files and container members into slots, over base slots.
qv_add_fuzzer(fuzz_bank_load fuzz_bank_load.cpp LIBRARY quorvel_core
  CORPUS corpus/bank_load ../tests/regress/pcp
  DICT bank_load.dict)
