# Run by `cmake --install` after the loader module is in place: when it went into the folder the
# system's gdk-pixbuf reads, its cache of loaders is rebuilt so that every program opens WPG files.
# A module under another prefix is found through GDK_PIXBUF_MODULE_FILE, with a cache made for it:
#   gdk-pixbuf-query-loaders DIR/*.so > loaders.cache
# A staged install (DESTDIR) is left to the packager, whose gdk-pixbuf trigger does it.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
if(NOT IS_DIRECTORY "${VSWPG_PIXBUF_SYSTEM_MODULEDIR}")
  return()
endif()
file(REAL_PATH "${VSWPG_PIXBUF_INSTALLED}" installed)
file(REAL_PATH "${VSWPG_PIXBUF_SYSTEM_MODULEDIR}" system)
if(NOT installed STREQUAL system)
  message(STATUS "The gdk-pixbuf loader is in ${VSWPG_PIXBUF_INSTALLED}, which the system's gdk-pixbuf "
    "does not read: point GDK_PIXBUF_MODULE_FILE at a cache made by gdk-pixbuf-query-loaders")
  return()
endif()
if(NOT EXISTS "${VSWPG_PIXBUF_QUERY_LOADERS}")
  message(WARNING "${VSWPG_PIXBUF_QUERY_LOADERS} not found: the gdk-pixbuf loader cache is not rebuilt")
  return()
endif()
execute_process(COMMAND ${VSWPG_PIXBUF_QUERY_LOADERS} --update-cache RESULT_VARIABLE status ERROR_VARIABLE error)
if(status EQUAL 0)
  message(STATUS "Rebuilt the gdk-pixbuf loader cache")
else()
  message(WARNING "gdk-pixbuf-query-loaders --update-cache failed (${error}): run it as root")
endif()
