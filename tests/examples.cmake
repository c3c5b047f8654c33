# The example hosts of examples/ run on the library of this build.
if(TARGET minimal_host)
  add_test(NAME example_minimal_host COMMAND minimal_host $<TARGET_FILE:vswpg>)
endif()
if(TARGET vswpg_info)
  add_test(NAME example_info COMMAND vswpg_info $<TARGET_FILE:vswpg>)
endif()
