# PCP streams and the loaders: seeds, the regression inputs, and a dictionary of tags.
qv_add_fuzzer(fuzz_pcp_decode fuzz_pcp_decode.cpp LIBRARY quorvel_core
  CORPUS corpus/fuzz_pcp_decode ../tests/regress/pcp
  DICT pcp.dict)
qv_add_fuzzer(fuzz_pcp_load fuzz_pcp_load.cpp LIBRARY quorvel_core
  CORPUS corpus/fuzz_pcp_load ../tests/regress/pcp
  DICT pcp.dict)
