/* Vector attribute and object codes and their payloads, passed to SO_DRAW_ATTR and SO_DRAW_OBJECT.
   Payloads are 16-bit and 32-bit integers in the machine's own byte order at fixed offsets with no
   padding. Coordinates are signed WPG units (1200 per inch); angles are tenths of a degree. */
#ifndef VSWPG_VECTOR_CODES_H
#define VSWPG_VECTOR_CODES_H

#include <stddef.h>
#include <stdint.h>

#include "vswpg/records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VATTR_FONT = 0x100,       /* VattrFont, 50 bytes */
    VATTR_PEN = 0x101,        /* VattrPen, 12 bytes */
    VATTR_BRUSH = 0x102,      /* VattrBrush, 12 bytes */
    VATTR_TEXT_COLOR = 0x106, /* one 32-bit colour value */
    VATTR_MODE = 0x107,       /* one u16: 1 or 2 */
    VATTR_TRANSFORM = 0x109,  /* VattrTransform, 34 bytes */

    VOBJ_ELLIPSE = 0x303,     /* VobjBox: the bounding box */
    VOBJ_LINE = 0x305,        /* VobjBox: the two end points */
    VOBJ_POLY_BEGIN = 0x307,  /* VobjPolyBegin */
    VOBJ_POLY_END = 0x308,    /* no payload */
    VOBJ_RECTANGLE = 0x309,   /* VobjBox: two corners */
    VOBJ_TEXT = 0x312,        /* VobjTextHeader and the characters */
    VOBJ_POINTS = 0x313,      /* 1 to 128 VobjPoint */
    VOBJ_ARC = 0x314,         /* VobjArc */
    VOBJ_ARC_BIT1 = 0x315,    /* VobjArc, ellipse flags bit 1 */
    VOBJ_ARC_BIT0 = 0x316     /* VobjArc, ellipse flags bit 0 */
};

/* Colour values: red in bits 0-7, green 8-15, blue 16-23. */
#define VW_COLOR_PALETTE_INDEX 0x1000000u /* plus the index: a palette index */
#define VW_COLOR_RGB_WITH_PALETTE 0x2000000u /* added to a direct RGB colour when the host has the palette */
#define VW_COLOR_WHITE 0xFFFFFFu

typedef struct VattrPen {
    uint16_t style;  /* 0 to 5 */
    uint16_t width;  /* WPG units */
    uint16_t width2; /* the same width */
    uint16_t unused; /* 0 */
    uint32_t color;
} VattrPen;

typedef struct VattrBrush {
    uint16_t style;  /* 0, 1 or 2 */
    uint16_t unused; /* 0 */
    uint32_t color;
    uint16_t hatch;   /* 0 to 5 */
    uint16_t unused2; /* 0 */
} VattrBrush;

#define VW_FACE_NAME_SIZE 32

typedef struct VattrFont {
    int16_t height;
    int16_t width;   /* 0 for font type 6480 */
    int16_t angle;   /* tenths of a degree */
    int16_t angle2;  /* the same angle */
    uint16_t weight; /* 700 or 400 */
    uint8_t zero[7];
    uint8_t family;  /* 0x21, 0x30 or 0x51 */
    char faceName[VW_FACE_NAME_SIZE]; /* always empty */
} VattrFont;

typedef struct VattrTransform {
    uint16_t one;     /* 1 */
    uint16_t kind;    /* 1 reset, 2 rotation about a point */
    int16_t centerX;
    int16_t centerY;
    uint8_t unused[22];
    int16_t angle;    /* tenths of a degree */
    uint8_t unused2[2];
} VattrTransform;

enum { VW_TRANSFORM_RESET = 1, VW_TRANSFORM_ROTATE = 2 };

typedef struct VobjPoint {
    int16_t x;
    int16_t y;
} VobjPoint;

/* Line: the two end points. Rectangle: the first corner and the first corner plus the size.
   Ellipse: left, top, right, bottom of the bounding box. */
typedef struct VobjBox {
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
} VobjBox;

typedef struct VobjArc {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    int16_t startAngle; /* tenths of a degree */
    int16_t endAngle;
} VobjArc;

/* Poly kinds: 1 polyline, 2 polygon, 3 curved polyline, 4 point list. */
typedef struct VobjPolyBegin {
    uint16_t kind;
    int16_t count; /* the whole count, as read */
} VobjPolyBegin;

#define VW_TEXT_CHARS 506

typedef struct VobjTextHeader {
    int16_t x;
    int16_t y;
    uint16_t alignment;
    int16_t count;
} VobjTextHeader;

#define VW_POINT_BATCH 128

VSWPG_STATIC_ASSERT(sizeof(VattrPen) == 12, "VATTR_PEN payload");
VSWPG_STATIC_ASSERT(offsetof(VattrPen, color) == 8, "VATTR_PEN layout");
VSWPG_STATIC_ASSERT(sizeof(VattrBrush) == 12, "VATTR_BRUSH payload");
VSWPG_STATIC_ASSERT(offsetof(VattrBrush, color) == 4, "VATTR_BRUSH layout");
VSWPG_STATIC_ASSERT(offsetof(VattrBrush, hatch) == 8, "VATTR_BRUSH layout");
VSWPG_STATIC_ASSERT(sizeof(VattrFont) == 50, "VATTR_FONT payload");
VSWPG_STATIC_ASSERT(offsetof(VattrFont, weight) == 8, "VATTR_FONT layout");
VSWPG_STATIC_ASSERT(offsetof(VattrFont, family) == 17, "VATTR_FONT layout");
VSWPG_STATIC_ASSERT(offsetof(VattrFont, faceName) == 18, "VATTR_FONT layout");
VSWPG_STATIC_ASSERT(sizeof(VattrTransform) == 34, "VATTR_TRANSFORM payload");
VSWPG_STATIC_ASSERT(offsetof(VattrTransform, angle) == 30, "VATTR_TRANSFORM layout");
VSWPG_STATIC_ASSERT(sizeof(VobjPoint) == 4, "VOBJ_POINTS point");
VSWPG_STATIC_ASSERT(sizeof(VobjBox) == 8, "line, rectangle and ellipse payload");
VSWPG_STATIC_ASSERT(sizeof(VobjArc) == 12, "arc payload");
VSWPG_STATIC_ASSERT(offsetof(VobjArc, startAngle) == 8, "arc layout");
VSWPG_STATIC_ASSERT(sizeof(VobjPolyBegin) == 4, "VOBJ_POLY_BEGIN payload");
VSWPG_STATIC_ASSERT(sizeof(VobjTextHeader) == 8, "VOBJ_TEXT header");

#ifdef __cplusplus
}
#endif

#endif
