# The manual page wpgconv(1), made at build time from wpgconv's own help texts by help2man, and the
# bash completion; `cmake --install` puts both where man and bash look for them.

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/wpgconv.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME wpgconv COMPONENT converter)

find_program(VSWPG_HELP2MAN help2man)
if(NOT VSWPG_HELP2MAN)
  # The target stays, so that `make install` builds it either way, and says what is missing.
  message(STATUS "help2man not found (Debian: help2man): no manual page for wpgconv")
  add_custom_target(wpgconv_manual
    COMMAND ${CMAKE_COMMAND} -E echo "help2man was not found: wpgconv has no manual page" VERBATIM)
  return()
endif()

# The page holds the help of every command, so it is made anew whenever wpgconv is.
set(VSWPG_MANUAL ${PROJECT_BINARY_DIR}/wpgconv.1 CACHE INTERNAL "wpgconv's manual page")
add_custom_command(OUTPUT ${VSWPG_MANUAL}
  COMMAND ${CMAKE_COMMAND} -DWPGCONV=$<TARGET_FILE:wpgconv> -DHELP2MAN=${VSWPG_HELP2MAN}
    -DVERSION=${PROJECT_VERSION} -DSECTIONS=${CMAKE_CURRENT_SOURCE_DIR}/wpgconv.h2m
    -DOUTPUT=${VSWPG_MANUAL} -P ${CMAKE_CURRENT_SOURCE_DIR}/make_manual.cmake
  DEPENDS wpgconv ${CMAKE_CURRENT_SOURCE_DIR}/make_manual.cmake
    ${CMAKE_CURRENT_SOURCE_DIR}/wpgconv.h2m
  COMMENT "Writing the manual page wpgconv.1"
  VERBATIM)
add_custom_target(wpgconv_manual ALL DEPENDS ${VSWPG_MANUAL})
install(FILES ${VSWPG_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT converter)
