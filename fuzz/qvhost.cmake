# The substitute host's readers: call scripts and PNG files (tools/qvhost).
if(TARGET qvhost_lib)
  qv_add_fuzzer(fuzz_qvhost_script fuzz_qvhost_script.cpp CORPUS corpus/qvhost_script)
  target_link_libraries(fuzz_qvhost_script PRIVATE qvhost_lib)
  qv_add_fuzzer(fuzz_qvhost_png fuzz_qvhost_png.cpp CORPUS corpus/qvhost_png)
  target_link_libraries(fuzz_qvhost_png PRIVATE qvhost_lib)
endif()
