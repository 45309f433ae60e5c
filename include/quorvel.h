/* quorvel.h -- the plug-in's public interface: the host screen record and the 57 operations.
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
 * 4 bytes, as device-independent bitmaps are.
 *
 * One declaration serves both of the host's runtimes: the address fields are pointers,
 * so the 32-bit layout (left offsets) and the 64-bit one, with natural alignment and
 * 8-byte pointers (right offsets), both follow from it. The reserved fields hold what
 * the host keeps there; the plug-in never reads them. */
typedef struct HostScreen {
    int32_t  in_use;               /* +0   / +0   1 for a screen in use */
    int32_t  width;                /* +4   / +4   */
    int32_t  height;               /* +8   / +8   */
    int32_t  palette_mode;         /* +12  / +12  1: 8-bit palette screen, 0: full colour */
    int32_t  host_reserved16;      /* +16  / +16  */
    uint8_t *pixels;               /* +20  / +24  */
    void    *host_reserved_a[7];   /* +24  / +32  */
    void    *window;               /* +52  / +88  */
    void    *host_reserved_b;      /* +56  / +96  */
    int32_t  host_reserved_c;      /* +60  / +104 */
    int32_t  pixel_bytes;          /* +64  / +108 size of the pixel array: stride x height */
    int32_t  host_reserved_d[10];  /* +68  / +112 */
    int32_t  cursor_x;             /* +108 / +152 */
    int32_t  cursor_y;             /* +112 / +156 */
} HostScreen;

#if UINTPTR_MAX == 0xFFFFFFFFu
#define QV_HOST_OFFSET(off32, off64) (off32)
#else
#define QV_HOST_OFFSET(off32, off64) (off64)
#endif

#ifdef __cplusplus
#define QV_CHECK_OFFSET(field, off32, off64) \
    static_assert(offsetof(HostScreen, field) == QV_HOST_OFFSET(off32, off64), \
                  "HostScreen." #field " at the host's offset")
#else
#define QV_CHECK_OFFSET_CAT(a, b) a##b
#define QV_CHECK_OFFSET_NAME(field) QV_CHECK_OFFSET_CAT(qv_check_offset_, field)
#define QV_CHECK_OFFSET(field, off32, off64) \
    typedef char QV_CHECK_OFFSET_NAME(field)[offsetof(HostScreen, field) == QV_HOST_OFFSET(off32, off64) ? 1 : -1]
#endif
QV_CHECK_OFFSET(in_use, 0, 0);
QV_CHECK_OFFSET(width, 4, 4);
QV_CHECK_OFFSET(height, 8, 8);
QV_CHECK_OFFSET(palette_mode, 12, 12);
QV_CHECK_OFFSET(pixels, 20, 24);
QV_CHECK_OFFSET(window, 52, 88);
QV_CHECK_OFFSET(pixel_bytes, 64, 108);
QV_CHECK_OFFSET(cursor_x, 108, 152);
QV_CHECK_OFFSET(cursor_y, 112, 156);
#undef QV_CHECK_OFFSET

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
QV_DECLARE_OPERATION(zuvo_dpmhost);    /* the runtime's plug-in info record (passed by the runtime), -, -, - */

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
