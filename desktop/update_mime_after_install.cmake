# Run by `cmake --install` after the type's XML is in place (VSWPG_MIME_DIR is set before): the
# prefix's MIME database is rebuilt so that programs reading it there see the type. A staged
# install (DESTDIR) is left to the packager, whose shared-mime-info trigger does it.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
find_program(VSWPG_UPDATE_MIME update-mime-database NO_CACHE)
if(NOT VSWPG_UPDATE_MIME)
  message(STATUS "update-mime-database not found: run it on ${VSWPG_MIME_DIR} once shared-mime-info is installed")
  return()
endif()
execute_process(COMMAND ${VSWPG_UPDATE_MIME} ${VSWPG_MIME_DIR} RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(WARNING "update-mime-database ${VSWPG_MIME_DIR} failed: ${error}")
endif()
