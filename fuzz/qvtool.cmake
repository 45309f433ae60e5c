# qvtool's picture readers: BMP, GIF and PCX files (tools/qvtool).
if(TARGET qvtool_art)
  foreach(format bmp gif pcx)
    qv_add_fuzzer(fuzz_${format} fuzz_${format}.cpp LIBRARY qvtool_art CORPUS corpus/${format})
  endforeach()
endif()
