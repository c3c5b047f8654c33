# The browser page (web/) under headless Chromium: tests/web/page_test.js opens the samples, the
# fixtures of tests/web/make_fixtures.cpp and the golden pictures of both levels on the page and
# compares every drawing, message and fact with wpgconv convert and info of this build. Three fixtures set it up:
# the page built with the WebAssembly toolchain into this build's web/ folder, the test driver
# installed from its lock file, and the fixture pictures.
#
# Registered in the plain builds only: the page runs none of this build's native code, so a
# sanitizer build would check nothing more.
find_program(VSWPG_CHROMIUM NAMES chromium chromium-browser)
find_program(VSWPG_NODE NAMES node nodejs)
find_program(VSWPG_NPM npm)
find_program(VSWPG_RSVG rsvg-convert)
if(NOT TARGET wpgconv OR VSWPG_SANITIZE OR VSWPG_TSAN)
  return()
endif()
# Bitmap pictures are compared by their pixels with the render-level tests' render_compare
# (render.cmake, included before this file), which needs Cairo, as does the PNG it compares with.
if(NOT TARGET render_compare)
  message(STATUS "The browser page's test needs wpgconv with Cairo (render_compare): not registered")
  return()
endif()
if(NOT VSWPG_CHROMIUM OR NOT VSWPG_NODE OR NOT VSWPG_NPM OR NOT VSWPG_RSVG)
  message(STATUS "The browser page's test needs chromium, node, npm and rsvg-convert (make deps installs them): "
                 "not registered")
  return()
endif()

add_executable(web_fixtures ${CMAKE_CURRENT_LIST_DIR}/web/make_fixtures.cpp ${CMAKE_CURRENT_LIST_DIR}/support/wpg_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/wpg2_builder.cpp)
target_include_directories(web_fixtures PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
target_compile_options(web_fixtures PRIVATE ${VSWPG_STDLIB_FALSE_POSITIVES})

set(VSWPG_WEB_TEST_DIR ${CMAKE_BINARY_DIR}/web-test)
configure_file(${CMAKE_CURRENT_LIST_DIR}/web/package.json ${VSWPG_WEB_TEST_DIR}/package.json COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/web/package-lock.json ${VSWPG_WEB_TEST_DIR}/package-lock.json COPYONLY)

add_test(NAME web_page_build
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/web -DBUILD=${CMAKE_BINARY_DIR}/web-build
          -DSITE=${CMAKE_BINARY_DIR}/web -DGENERATOR=${CMAKE_GENERATOR}
          -P ${CMAKE_CURRENT_LIST_DIR}/web/build_page.cmake)
# The same page with 64 MiB of memory, where a large picture runs out.
add_test(NAME web_page_build_small
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/web -DBUILD=${CMAKE_BINARY_DIR}/web-build-small
          -DSITE=${CMAKE_BINARY_DIR}/web-small -DGENERATOR=${CMAKE_GENERATOR} -DMAX_MEMORY=67108864
          -P ${CMAKE_CURRENT_LIST_DIR}/web/build_page.cmake)
add_test(NAME web_page_driver
  COMMAND ${VSWPG_NPM} ci --no-audit --no-fund --ignore-scripts --prefix ${VSWPG_WEB_TEST_DIR})
add_test(NAME web_page_fixtures COMMAND web_fixtures ${VSWPG_WEB_TEST_DIR}/pictures)
add_test(NAME web_page_fixtures_memory COMMAND web_fixtures ${VSWPG_WEB_TEST_DIR}/memory memory)
set_tests_properties(web_page_build web_page_build_small web_page_driver web_page_fixtures web_page_fixtures_memory
  PROPERTIES FIXTURES_SETUP web_page)

set(VSWPG_WEB_PICTURES --pictures ${VSWPG_WEB_TEST_DIR}/pictures --pictures ${PROJECT_SOURCE_DIR}/samples)
foreach(golden golden golden2)
  if(IS_DIRECTORY ${VSWPG_SHARED_DIR}/${golden})
    list(APPEND VSWPG_WEB_PICTURES --pictures ${VSWPG_SHARED_DIR}/${golden})
  endif()
endforeach()
# In parts that ctest runs at the same time: each share of the pictures picked on a page of its own,
# and the other tests of the page.
set(VSWPG_WEB_SHARDS 4)
math(EXPR _last "${VSWPG_WEB_SHARDS} - 1")
set(_parts rest)
foreach(shard RANGE ${_last})
  list(APPEND _parts ${shard})
endforeach()
foreach(part ${_parts})
  if(part STREQUAL "rest")
    set(_which --rest)
  else()
    set(_which --shard ${part}/${VSWPG_WEB_SHARDS})
  endif()
  add_test(NAME web_page.${part}
    COMMAND ${VSWPG_NODE} ${CMAKE_CURRENT_LIST_DIR}/web/page_test.js
            --site ${CMAKE_BINARY_DIR}/web --small-site ${CMAKE_BINARY_DIR}/web-small
            --memory-pictures ${VSWPG_WEB_TEST_DIR}/memory --wpgconv $<TARGET_FILE:wpgconv> --chromium ${VSWPG_CHROMIUM}
            --rsvg ${VSWPG_RSVG} --compare $<TARGET_FILE:render_compare>
            ${VSWPG_WEB_PICTURES} ${_which})
  set_tests_properties(web_page.${part} PROPERTIES
    FIXTURES_REQUIRED web_page
    ENVIRONMENT "NODE_PATH=${VSWPG_WEB_TEST_DIR}/node_modules"
    TIMEOUT 900)
endforeach()
