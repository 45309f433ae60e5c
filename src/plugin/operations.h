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
// NUL-terminated text), VAR (a variable or buffer the operation writes), UNUSED.
//
// Include this file after defining QV_OPERATION; it undefines nothing.

// Screen transfers
QV_OPERATION(zuvo_fset, SCREEN, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_tset, SCREEN, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_copyset, INT, INT, INT, INT)
QV_OPERATION(zuvo_gcopy, INT, INT, INT, INT)
QV_OPERATION(zuvo_gcopy2, INT, UNUSED, UNUSED, UNUSED)
QV_OPERATION(zuvo_gcopy2e, INT, UNUSED, UNUSED, UNUSED)

// Pack files
QV_OPERATION(zuvo_dpminit, UNUSED, UNUSED, UNUSED, TEXT)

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

// Sound
