// effects.h -- the studio's effects as a C interface: two 8-bit screens, one palette, and the
// plug-in's screen transfers called on them by name, as a script calls them.
//
// Screen 0 is the source (the picture), screen 1 the target (what the page shows). Both are
// laid out as the host lays out its screens (rows bottom-up, each padded to 4 bytes), and
// the transfers reach them through the plug-in's own export wrappers, with the slot kinds
// of its one operation list, so the page draws what a script would, pixel for pixel.
//
// Pixels handed out by qv_fx_indices and qv_fx_rgba are top row first and unpadded, copies
// made by the call; each pointer stays valid until the same function is called again for
// that screen.
#pragma once

#include <stdint.h>

// Exported from the page's module by name (emscripten keeps every used, visible function
// and calls it "_name").
#ifndef QV_FX_EXPORT
#if defined(__EMSCRIPTEN__)
#define QV_FX_EXPORT(name) __attribute__((used, visibility("default")))
#elif defined(__wasm__)
#define QV_FX_EXPORT(name) __attribute__((export_name(#name), used))
#else
#define QV_FX_EXPORT(name)
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Statuses of the interface itself (not of the operations), all below zero so they
// cannot be taken for an operation's status.
enum {
    QV_FX_OK = 0,
    QV_FX_BAD_SCREEN = -1,     // a screen number other than 0 or 1
    QV_FX_BAD_SIZE = -2,       // a width or height below 1 or above 4096
    QV_FX_NO_MEMORY = -3,
    QV_FX_NOT_A_TRANSFER = -4, // an operation name that is not a screen transfer
    QV_FX_BAD_PICTURE = -5,    // a PCP stream the codec refused (qv_fx_pcp_reason says why)
};

// Makes screen `which` anew, w x h, every pixel `colour`, its position (0, 0).
QV_FX_EXPORT(qv_fx_screen) int32_t qv_fx_screen(int32_t which, int32_t w, int32_t h, int32_t colour);
QV_FX_EXPORT(qv_fx_width) int32_t qv_fx_width(int32_t which);
QV_FX_EXPORT(qv_fx_height) int32_t qv_fx_height(int32_t which);
// Sets the screen's current position, where the transfers write (target) or sample (the
// mosaic's source).
QV_FX_EXPORT(qv_fx_pos) int32_t qv_fx_pos(int32_t which, int32_t x, int32_t y);
// Fills the whole screen with one colour (low 8 bits), keeping its size and position.
QV_FX_EXPORT(qv_fx_clear) int32_t qv_fx_clear(int32_t which, int32_t colour);

// The palette the page shows both screens with: 256 entries of red, green, blue (writable).
QV_FX_EXPORT(qv_fx_palette) uint8_t* qv_fx_palette(void);
// A scratch block of n bytes inside the module for the page to copy a file or pixels into
// (kept until the next call of qv_fx_scratch); null when n is 0 or too large.
QV_FX_EXPORT(qv_fx_scratch) uint8_t* qv_fx_scratch(uint32_t n);

// The built-in picture onto screen `which` (made at its size), and its palette.
QV_FX_EXPORT(qv_fx_sample) int32_t qv_fx_sample(int32_t which);
// The sample's files, as a script loads them: the PCP image and the palette file.
QV_FX_EXPORT(qv_fx_sample_pcp) const uint8_t* qv_fx_sample_pcp(void);
QV_FX_EXPORT(qv_fx_sample_pcp_size) uint32_t qv_fx_sample_pcp_size(void);
// A PCP image of n bytes onto screen `which`, made at the image's size (pixels the image
// skips are 0), decoded as the plug-in's loaders decode it.
QV_FX_EXPORT(qv_fx_load_pcp) int32_t qv_fx_load_pcp(int32_t which, const uint8_t* bytes, uint32_t n);
// Why the last qv_fx_load_pcp refused its stream ("" after a picture that loaded).
QV_FX_EXPORT(qv_fx_pcp_reason) const char* qv_fx_pcp_reason(void);
// w x h palette indices, top row first, onto screen `which` (made at that size): a picture
// the page decoded from BMP or PNG art.
QV_FX_EXPORT(qv_fx_load_indices) int32_t qv_fx_load_indices(int32_t which, int32_t w, int32_t h,
                                                            const uint8_t* indices);
// The screen's whole picture as a PCP image in the layout zuvo_PCPSaveA chooses, so that a
// script can load the very picture the page drew on; its length in qv_fx_pcp_size.
QV_FX_EXPORT(qv_fx_encode_pcp) const uint8_t* qv_fx_encode_pcp(int32_t which);
QV_FX_EXPORT(qv_fx_pcp_size) uint32_t qv_fx_pcp_size(void);

// A 64-byte block for the name of an operation to call (a NUL-terminated text).
QV_FX_EXPORT(qv_fx_name) char* qv_fx_name(void);

// Calls a screen transfer operation by its name with four argument slots: a slot of
// screen kind takes a screen number (0 or 1; any other number passes no screen), every
// other slot its integer. Returns the status the script sees (0 for every transfer), or a
// QV_FX_ status below zero when the name is not one of the transfers.
QV_FX_EXPORT(qv_fx_call) int32_t qv_fx_call(const char* name, int32_t a, int32_t b, int32_t c, int32_t d);

// The screen's pixels, top row first: indices (w x h bytes) or colours through the palette
// (w x h x 4 bytes, red, green, blue, 255), as a canvas takes them.
QV_FX_EXPORT(qv_fx_indices) const uint8_t* qv_fx_indices(int32_t which);
QV_FX_EXPORT(qv_fx_rgba) const uint8_t* qv_fx_rgba(int32_t which);

#ifdef __cplusplus
}
#endif
