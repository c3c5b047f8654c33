# The example hosts of examples/ run on the library of this build.
if(TARGET minimal_host)
  add_test(NAME example_minimal_host COMMAND minimal_host $<TARGET_FILE:vswpg>)
endif()
if(TARGET vswpg_info)
  add_test(NAME example_info COMMAND vswpg_info $<TARGET_FILE:vswpg>)
endif()
if(TARGET hello_host)
  add_test(NAME example_hello_host COMMAND hello_host ${PROJECT_SOURCE_DIR}/samples/sample.wpg)
  set_tests_properties(example_hello_host PROPERTIES
    PASS_REGULAR_EXPRESSION "a vector picture of 4800 x 3600 units \\(1200 an inch\\), 4 objects")
endif()
if(TARGET convert_png)
  add_test(NAME example_convert_png COMMAND convert_png ${PROJECT_SOURCE_DIR}/samples/sample.wpg
    ${CMAKE_CURRENT_BINARY_DIR}/example_convert_png.png)
  set_tests_properties(example_convert_png PROPERTIES
    PASS_REGULAR_EXPRESSION "example_convert_png.png: a PNG of 256 x 192 pixels")
endif()
