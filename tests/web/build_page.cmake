# Builds the browser page (web/) with its own toolchain, as `make web` does, into SITE.
# cmake -DSOURCE=web -DBUILD=DIR -DSITE=DIR [-DGENERATOR=Ninja] -P build_page.cmake
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR} -DVSWPG_WEB_SITE=${SITE}
                RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the page's build could not be configured (make deps installs the WebAssembly toolchain)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the page did not build")
endif()
