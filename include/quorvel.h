/* quorvel.h -- the plug-in's public interface: the host screen record and the 56 operations.
 *
 * Every operation takes four argument slots and returns a 32-bit result. On 32-bit x86
 * the slots are the four 32-bit values the host pushes, and the operation removes them
 * (stdcall). On 64-bit builds a slot is pointer-sized so that addresses fit; integer
 * arguments are taken as their low 32 bits.
 *
 * Result convention: an operation that reports a status v returns -v; plain success is 0.
 * No operation returns a positive value.
 */
#ifndef QUORVEL_H
#define QUORVEL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define QV_CALL __stdcall
#else
#define QV_CALL
#endif

/* The DLL exports through its .def file alone; the ELF build marks the operations. */
#if defined(_WIN32)
#define QV_API
#else
#define QV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One argument slot: an integer, or the address of a screen record, a text or a variable. */
typedef intptr_t QvSlot;

/* The host's record of one screen. The plug-in reads the named fields only and never
 * writes the record. Pixel rows are stored bottom-up, each padded to a multiple of
 * 4 bytes, as device-independent bitmaps are. */
typedef struct HostScreen {
    int32_t  host_reserved0;       /* +0   */
    int32_t  width;                /* +4   */
    int32_t  height;               /* +8   */
    int32_t  host_reserved12[2];   /* +12  */
    uint8_t *pixels;               /* +20 on 32-bit targets */
    int32_t  host_reserved24[7];
    void    *window;               /* +52 on 32-bit targets */
    int32_t  host_reserved56[13];
    int32_t  cursor_x;             /* +108 on 32-bit targets */
    int32_t  cursor_y;             /* +112 on 32-bit targets */
} HostScreen;

#if UINTPTR_MAX == 0xFFFFFFFFu
#ifdef __cplusplus
static_assert(offsetof(HostScreen, width) == 4, "HostScreen.width at +4");
static_assert(offsetof(HostScreen, height) == 8, "HostScreen.height at +8");
static_assert(offsetof(HostScreen, pixels) == 20, "HostScreen.pixels at +20");
static_assert(offsetof(HostScreen, window) == 52, "HostScreen.window at +52");
static_assert(offsetof(HostScreen, cursor_x) == 108, "HostScreen.cursor_x at +108");
static_assert(offsetof(HostScreen, cursor_y) == 112, "HostScreen.cursor_y at +112");
#else
typedef char qv_check_width_offset[offsetof(HostScreen, width) == 4 ? 1 : -1];
typedef char qv_check_pixels_offset[offsetof(HostScreen, pixels) == 20 ? 1 : -1];
typedef char qv_check_window_offset[offsetof(HostScreen, window) == 52 ? 1 : -1];
typedef char qv_check_cursor_offset[offsetof(HostScreen, cursor_x) == 108 ? 1 : -1];
#endif
#endif

#define QV_DECLARE_OPERATION(name) \
    QV_API int32_t QV_CALL name(QvSlot a1, QvSlot a2, QvSlot a3, QvSlot a4)

/* Screen transfers between the selected source and target screens. */
QV_DECLARE_OPERATION(zuvo_fset);       /* screen: select the source screen */
QV_DECLARE_OPERATION(zuvo_tset);       /* screen: select the target screen */
QV_DECLARE_OPERATION(zuvo_copyset);    /* x, y, width, height: the copy rectangle */
QV_DECLARE_OPERATION(zuvo_gcopy);      /* x, y, width, height: copy in 4-pixel units */
QV_DECLARE_OPERATION(zuvo_gcopy2);     /* key: keyed copy of the copy rectangle */
QV_DECLARE_OPERATION(zuvo_gcopy2e);    /* key: keyed copy, clipped to the target */
QV_DECLARE_OPERATION(zuvo_zoomcopy);   /* width, height, fill, key: scaled copy */
QV_DECLARE_OPERATION(zuvo_polycopy);   /* row width, rows, top width, fill: trapezoid */
QV_DECLARE_OPERATION(zuvo_rotset);     /* centre x, centre y, angle */
QV_DECLARE_OPERATION(zuvo_rotpos);     /* x, y, width, height: rectangle to turn */
QV_DECLARE_OPERATION(zuvo_rotclip);    /* x, y, width, height: window sampling may read */
QV_DECLARE_OPERATION(zuvo_rotcopy);    /* width, height, fill, key: rotated copy */
QV_DECLARE_OPERATION(zuvo_meshcpy);    /* x, y, width, height: checkerboard copy */
QV_DECLARE_OPERATION(zuvo_meshboxs);   /* width, height, colour: checkerboard fill */
QV_DECLARE_OPERATION(zuvo_MeshBOX);    /* screen, width, height, colour: clipped fill */
QV_DECLARE_OPERATION(zuvo_mozcopy);    /* width, height, block, key: mosaic */
QV_DECLARE_OPERATION(zuvo_fillcopy);   /* landing x, y, source x, y: wrap-around copy */

/* Pack files. */
QV_DECLARE_OPERATION(zuvo_dpminit);    /* -, -, -, pack specification */

/* PCP images and QVX containers. */
QV_DECLARE_OPERATION(zuvo_PCP2Load);     /* screen, file, -, pack */
QV_DECLARE_OPERATION(zuvo_PCP2BLoad);    /* screen, container, member, pack */
QV_DECLARE_OPERATION(zuvo_GetQVXFormat); /* -, container, member, pack */
QV_DECLARE_OPERATION(zuvo_PCPSaveA);     /* screen, file, width, height */
QV_DECLARE_OPERATION(zuvo_PCPSaveD);     /* screen, file, width, height */
QV_DECLARE_OPERATION(zuvo_PCPDiffPos);   /* x, y */
QV_DECLARE_OPERATION(zuvo_PCPEncode);    /* screen, width, height: row XOR filter */
QV_DECLARE_OPERATION(zuvo_PCPDecode);    /* screen, width, height: undo the filter */

/* Image bank. */
QV_DECLARE_OPERATION(chibi_Init);
QV_DECLARE_OPERATION(chibi_Get);       /* screen, slot, width, height */
QV_DECLARE_OPERATION(chibi_GetF);      /* screen, slot, width, height (24-bit) */
QV_DECLARE_OPERATION(chibi_Put);       /* screen, slot */
QV_DECLARE_OPERATION(chibi_Free);      /* first slot, last slot */
QV_DECLARE_OPERATION(chibi_AllFree);
QV_DECLARE_OPERATION(chibi_GetInfo);   /* slot, info code */
QV_DECLARE_OPERATION(chibi_Compress);  /* slot */
QV_DECLARE_OPERATION(chibi_LoadQV);    /* slot, file, base slot, pack */
QV_DECLARE_OPERATION(chibi_LoadQVX);   /* slot, container, member, base slot */

/* Sound. */
QV_DECLARE_OPERATION(zuvo_dsinit);     /* screen, rate, channels, bits */
QV_DECLARE_OPERATION(zuvo_dsexit);
QV_DECLARE_OPERATION(zuvo_dsload);     /* file, size, slot, pack */
QV_DECLARE_OPERATION(zuvo_dsdup);      /* source slot, destination slot */
QV_DECLARE_OPERATION(zuvo_dsfree);     /* slot */
QV_DECLARE_OPERATION(zuvo_dsplay);     /* slot, position, loop */
QV_DECLARE_OPERATION(zuvo_dsstop);     /* slot */
QV_DECLARE_OPERATION(zuvo_dsstopall);
QV_DECLARE_OPERATION(zuvo_dsstat);     /* slot */
QV_DECLARE_OPERATION(zuvo_dssetvol);   /* slot, volume */
QV_DECLARE_OPERATION(zuvo_dssetpan);   /* slot, pan */
QV_DECLARE_OPERATION(zuvo_dssetfreq);  /* slot, frequency */
QV_DECLARE_OPERATION(zuvo_dsgetfreq);  /* slot */
QV_DECLARE_OPERATION(zuvo_dsgetpos);   /* write-position variable or null, slot */

/* Input and timing. */
QV_DECLARE_OPERATION(zuvo_countset);
QV_DECLARE_OPERATION(zuvo_count);
QV_DECLARE_OPERATION(zuvo_countlook);
QV_DECLARE_OPERATION(zuvo_counter);
QV_DECLARE_OPERATION(zuvo_GetZuvoVER); /* -, -, -, buffer of 12 bytes */
QV_DECLARE_OPERATION(zuvo_JoyGet);     /* variable, edge mask, joystick */

#undef QV_DECLARE_OPERATION

#ifdef __cplusplus
}
#endif

#endif /* QUORVEL_H */
