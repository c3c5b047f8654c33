/* Everything a host includes to load and drive the WPG import filter. */
#ifndef VSWPG_VSWPG_H
#define VSWPG_VSWPG_H

#include "vswpg/entry.h"
#include "vswpg/files.h"
#include "vswpg/records.h"
#include "vswpg/so_rtns.h"
#include "vswpg/vector_codes.h"

#define VSWPG_VERSION_MAJOR 0
#define VSWPG_VERSION_MINOR 1
#define VSWPG_VERSION_PATCH 0
#define VSWPG_VERSION_STRING "0.1.0"

#endif
