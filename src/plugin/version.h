/* version.h -- the plug-in's version, read by the C++ code and by the resource compiler. */
#ifndef QUORVEL_VERSION_H
#define QUORVEL_VERSION_H

#define QV_VERSION_BINARY 0, 1, 7, 12
#define QV_FILE_VERSION_TEXT "0.1.7.12"
#define QV_PRODUCT_VERSION_TEXT "1.0.0.0"
#define QV_MODULE_TEXT "Quorvel.DLL"

#endif
