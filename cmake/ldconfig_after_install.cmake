# Run by `cmake --install` after the library is in place (VSWPG_INSTALLED_LIBDIR is set before):
# when the library folder is one the dynamic loader searches, the loader's cache is refreshed so
# that programs linked with -lvswpg find it at once. Any other folder is left alone, with a word on
# how programs find it there. A staged install (DESTDIR) is left to the packager.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

find_program(VSWPG_LDCONFIG ldconfig PATHS /sbin /usr/sbin NO_CACHE)
if(NOT VSWPG_LDCONFIG)
  return()
endif()
# The folders the loader searches, as ldconfig lists them ("/usr/local/lib: (from ...)"), without
# touching its cache or links.
execute_process(COMMAND ${VSWPG_LDCONFIG} -v -N -X OUTPUT_VARIABLE listing ERROR_QUIET)
string(REGEX MATCHALL "(^|\n)/[^:\n]*:" folders "${listing}")

file(REAL_PATH "${VSWPG_INSTALLED_LIBDIR}" installed)
set(searched FALSE)
foreach(folder ${folders})
  string(REGEX REPLACE "^\n?(.*):$" "\\1" folder "${folder}")
  if(IS_DIRECTORY "${folder}")
    file(REAL_PATH "${folder}" folder)
    if(folder STREQUAL installed)
      set(searched TRUE)
    endif()
  endif()
endforeach()

if(searched)
  execute_process(COMMAND ${VSWPG_LDCONFIG} RESULT_VARIABLE status ERROR_VARIABLE error)
  if(status EQUAL 0)
    message(STATUS "Ran ldconfig: ${VSWPG_INSTALLED_LIBDIR} is searched by the dynamic loader")
  else()
    message(WARNING "ldconfig failed (${error}): run it as root so that programs find libvswpg.so.0")
  endif()
else()
  message(STATUS "${VSWPG_INSTALLED_LIBDIR} is not searched by the dynamic loader: a program "
    "linked with -lvswpg needs -Wl,-rpath,${VSWPG_INSTALLED_LIBDIR} or LD_LIBRARY_PATH")
endif()
