/* Sizes and offsets of the public records, listed once and measured by a C and by a C++
   translation unit: a host in either language must see the same layout. */
#ifndef VSWPG_TEST_LAYOUT_H
#define VSWPG_TEST_LAYOUT_H

#include <stddef.h>

#include <vswpg/convert.h>
#include <vswpg/vswpg.h>

#define VSWPG_LAYOUT(X)                     \
    X(sizeof(VwRtns))                       \
    X(offsetof(VwRtns, StreamClose))        \
    X(offsetof(VwRtns, DoSpecial))          \
    X(sizeof(BlockFile))                    \
    X(offsetof(BlockFile, open))            \
    X(sizeof(BlockNameRecord))              \
    X(offsetof(BlockNameRecord, baseName))  \
    X(sizeof(CharFile))                     \
    X(offsetof(CharFile, validBytes))       \
    X(offsetof(CharFile, bufferStart))      \
    X(offsetof(CharFile, buffer))           \
    X(offsetof(CharFile, cursor))           \
    X(offsetof(CharFile, file))             \
    X(sizeof(SaveData))                     \
    X(sizeof(FilterInfo))                   \
    X(sizeof(WpgIdEntry))                   \
    X(sizeof(WpgVectorHeader))              \
    X(sizeof(WpgBitmapHeader))              \
    X(sizeof(VattrPen))                     \
    X(sizeof(VattrBrush))                   \
    X(sizeof(VattrFont))                    \
    X(sizeof(VattrTransform))               \
    X(sizeof(VobjPoint))                    \
    X(sizeof(VobjBox))                      \
    X(sizeof(VobjArc))                      \
    X(sizeof(VobjPolyBegin))                \
    X(sizeof(VobjTextHeader))               \
    X(sizeof(vswpg_facts))                  \
    X(offsetof(vswpg_facts, width))         \
    X(offsetof(vswpg_facts, pages))

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the values of VSWPG_LAYOUT in order; returns how many. */
size_t VswpgCLayout(size_t *out);
size_t VswpgCxxLayout(size_t *out);

#ifdef __cplusplus
}
#endif

#endif
