# Builds the browser page (web/) with its own toolchain, as `make web` does, into SITE.
# cmake -DSOURCE=web -DBUILD=DIR -DSITE=DIR [-DGENERATOR=Ninja] [-DMAX_MEMORY=BYTES] -P build_page.cmake
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
# The tests build the page with warnings as errors, as the presets build everything else.
set(options -DVSWPG_WEB_SITE=${SITE} -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
if(MAX_MEMORY)
  list(APPEND options -DVSWPG_WEB_MAX_MEMORY=${MAX_MEMORY})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR} ${options}
                RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the page's build could not be configured (make deps installs the WebAssembly toolchain)")
endif()
# Four jobs: the tests run beside others.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --parallel 4 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the page did not build")
endif()
