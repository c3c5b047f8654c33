# The generator's test runs the built mkwpg2 (tools/mkwpg2).
if(TARGET mkwpg2 AND TARGET mkwpg2_test)
  target_compile_definitions(mkwpg2_test PRIVATE "VSWPG_MKWPG2=\"$<TARGET_FILE:mkwpg2>\"")
  add_dependencies(mkwpg2_test mkwpg2)
endif()
