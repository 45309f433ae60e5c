// other_library.cpp -- a shared library that is not the plug-in: it exports nothing the
// plug-in has, so that the host can be shown telling the two apart.
extern "C" __attribute__((visibility("default"))) int qv_other_library_answer() { return 42; }
