# wpgconv in the user's shell: its manual page reads with man, and its bash completion loads and
# completes (tests/wpgconv_shell/).
if(NOT TARGET wpgconv)
  return()
endif()

# Without help2man there is no page, and the test says so instead of passing.
if(DEFINED VSWPG_MANUAL)
  set(_manual ${VSWPG_MANUAL})
else()
  set(_manual "")
endif()
add_test(NAME wpgconv_manual_page
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/wpgconv_shell/manual_page.sh $<TARGET_FILE:wpgconv> "${_manual}")
add_test(NAME wpgconv_completion
  COMMAND bash --norc --noprofile ${CMAKE_CURRENT_SOURCE_DIR}/wpgconv_shell/completion.bash
    ${PROJECT_SOURCE_DIR}/tools/wpgconv/wpgconv.bash $<TARGET_FILE:wpgconv>
    ${CMAKE_CURRENT_BINARY_DIR}/completion-test)
