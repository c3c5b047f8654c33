# host_faults_test makes the filter's allocations fail in turn. The linker sends every call to
# malloc, calloc and free made by the objects of that one program (the filter's static library
# among them) to the test's wrappers, which pass them on unless a test has armed them.
if(TARGET host_faults_test)
  target_link_options(host_faults_test PRIVATE
    "LINKER:--wrap=malloc" "LINKER:--wrap=calloc" "LINKER:--wrap=free")
endif()
