# The substitute host's readers: call scripts and PNG files (tools/qvhost).
if(TARGET qvhost_lib)
  qv_add_fuzzer(fuzz_qvhost_script fuzz_qvhost_script.cpp LIBRARY qvhost_lib CORPUS corpus/qvhost_script)
  qv_add_fuzzer(fuzz_qvhost_png fuzz_qvhost_png.cpp LIBRARY tools_common CORPUS corpus/qvhost_png)
endif()
