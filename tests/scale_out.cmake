# The Slurm job array of examples/slurm, run on a one-node Slurm started by the test itself
# (tests/scale_out/slurm_array_test.sh); it skips when not run as root.
if(TARGET wpgconv AND TARGET mkbatch)
  add_test(NAME scale_out_slurm_array
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scale_out/slurm_array_test.sh
      $<TARGET_FILE:wpgconv> $<TARGET_FILE:mkbatch> ${PROJECT_SOURCE_DIR}/examples/slurm/convert-array.sh)
  set_tests_properties(scale_out_slurm_array PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240 RUN_SERIAL TRUE)
endif()
