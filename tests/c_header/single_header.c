/* Compiled once per public header, with VSWPG_HEADER naming it: each header stands alone in a
   strict C11 translation unit and may be included twice. */
#include VSWPG_HEADER
#include VSWPG_HEADER

/* A header of macros only would leave the unit empty, which ISO C forbids. */
typedef int VswpgSingleHeaderUnit;
