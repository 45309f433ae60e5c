// operations.h -- the one list of the plug-in's operations and the kind of each argument slot.
//
// Everything that depends on the list is made from it: the export wrappers are checked
// against it, the .def file (both names of every operation) is written from it by CMake,
// the lookup by name that tools and tests use is built from it, and the declarations
// file for scripts is generated from it.
//
// One line per operation, in the form QV_OPERATION(name, slot1, slot2, slot3, slot4),
// each line on its own; CMake reads these lines as text, so keep the form exact.
// Slot kinds: INT (a signed 32-bit value), SCREEN (a HostScreen record), TEXT (a
// NUL-terminated text), VAR (a variable or buffer the operation writes), HOSTINFO (the
// runtime's plug-in info record, which the runtime passes by itself), UNUSED.
//
// Include this file after defining QV_OPERATION; it undefines nothing.

// Screen transfers
QV_OPERATION(zuvo_fset, SCREEN, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_tset, SCREEN, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_copyset, INT, INT, INT, INT)
QV_OPERATION(zuvo_gcopy, INT, INT, INT, INT)
QV_OPERATION(zuvo_gcopy2, INT, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_gcopy2e, INT, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_zoomcopy, INT, INT, INT, INT)
QV_OPERATION(zuvo_polycopy, INT, INT, INT, INT)
QV_OPERATION(zuvo_rotset, INT, INT, INT, UNUSED)
QV_OPERATION(zuvo_rotpos, INT, INT, INT, INT)
QV_OPERATION(zuvo_rotclip, INT, INT, INT, INT)
QV_OPERATION(zuvo_rotcopy, INT, INT, INT, INT)
QV_OPERATION(zuvo_meshcpy, INT, INT, INT, INT)
QV_OPERATION(zuvo_meshboxs, INT, INT, INT, UNUSED)
QV_OPERATION(zuvo_MeshBOX, SCREEN, INT, INT, INT)
QV_OPERATION(zuvo_mozcopy, INT, INT, INT, INT)
QV_OPERATION(zuvo_fillcopy, INT, INT, INT, INT)

// Pack files
QV_OPERATION(zuvo_dpminit, UNUSED, UNUSED, UNUSED, TEXT)
QV_OPERATION(zuvo_dpmhost, HOSTINFO, UNUSED, UNUSED, UNUSED)

// PCP images and QVX containers
QV_OPERATION(zuvo_PCP2Load, SCREEN, TEXT, UNUSED, TEXT)
QV_OPERATION(zuvo_PCP2BLoad, SCREEN, TEXT, INT, TEXT)
QV_OPERATION(zuvo_GetQVXFormat, UNUSED, TEXT, INT, TEXT)
QV_OPERATION(zuvo_PCPSaveA, SCREEN, TEXT, INT, INT)
QV_OPERATION(zuvo_PCPSaveD, SCREEN, TEXT, INT, INT)
QV_OPERATION(zuvo_PCPDiffPos, INT, INT, UNUSED, UNUSED)
QV_OPERATION(zuvo_PCPEncode, SCREEN, INT, INT, UNUSED)
QV_OPERATION(zuvo_PCPDecode, SCREEN, INT, INT, UNUSED)

// Image bank
QV_OPERATION(chibi_Init, UNUSED, UNUSED, UNUSED, UNUSED)
QV_OPERATION(chibi_Get, SCREEN, INT, INT, INT)
QV_OPERATION(chibi_GetF, SCREEN, INT, INT, INT)
QV_OPERATION(chibi_Put, SCREEN, INT, UNUSED, UNUSED)
QV_OPERATION(chibi_Free, INT, INT, UNUSED, UNUSED)
QV_OPERATION(chibi_AllFree, UNUSED, UNUSED, UNUSED, UNUSED)
QV_OPERATION(chibi_GetInfo, INT, INT, UNUSED, UNUSED)
QV_OPERATION(chibi_Compress, INT, UNUSED, UNUSED, UNUSED)
QV_OPERATION(chibi_LoadQV, INT, TEXT, INT, TEXT)
QV_OPERATION(chibi_LoadQVX, INT, TEXT, INT, INT)

// Sound
QV_OPERATION(zuvo_dsinit, SCREEN, INT, INT, INT)
QV_OPERATION(zuvo_dsexit, UNUSED, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_dsload, TEXT, INT, INT, TEXT)
QV_OPERATION(zuvo_dsdup, INT, INT, UNUSED, UNUSED)
QV_OPERATION(zuvo_dsfree, INT, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_dsplay, INT, INT, INT, UNUSED)
QV_OPERATION(zuvo_dsstop, INT, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_dsstopall, UNUSED, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_dsstat, INT, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_dssetvol, INT, INT, UNUSED, UNUSED)
QV_OPERATION(zuvo_dssetpan, INT, INT, UNUSED, UNUSED)
QV_OPERATION(zuvo_dssetfreq, INT, INT, UNUSED, UNUSED)
QV_OPERATION(zuvo_dsgetfreq, INT, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_dsgetpos, VAR, INT, UNUSED, UNUSED)

// Input and timing
QV_OPERATION(zuvo_countset, UNUSED, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_count, UNUSED, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_countlook, UNUSED, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_counter, UNUSED, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_GetZuvoVER, UNUSED, UNUSED, UNUSED, VAR)
QV_OPERATION(zuvo_JoyGet, VAR, INT, INT, UNUSED)
