# qvtool's picture readers: BMP, GIF and PCX files (tools/qvtool).
if(TARGET qvtool_art)
  foreach(format bmp gif pcx)
    qv_add_fuzzer(fuzz_${format} fuzz_${format}.cpp CORPUS corpus/${format})
    target_link_libraries(fuzz_${format} PRIVATE qvtool_art)
  endforeach()
endif()
