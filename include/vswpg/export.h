/* Symbol visibility of the filter library: only what is marked VSWPG_API is exported. */
#ifndef VSWPG_EXPORT_H
#define VSWPG_EXPORT_H

#if defined(VSWPG_BUILDING) && defined(__GNUC__)
#define VSWPG_API __attribute__((visibility("default")))
#else
#define VSWPG_API
#endif

#endif
