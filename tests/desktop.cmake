# The desktop (desktop/): the gdk-pixbuf loader's glue driven in process (pixbuf_loader_test, every
# build, the sanitizers' too), and the installed desktop files used as the desktop uses them
# (desktop_install: gdk-pixbuf's own tools on the loader, the thumbnailer entry's command). The
# latter runs programs of the system that load the module, which a sanitizer build's module cannot
# be loaded into.
if(NOT TARGET vswpg_pixbuf_glue)
  return()
endif()

add_executable(pixbuf_loader_test ${CMAKE_CURRENT_SOURCE_DIR}/desktop/pixbuf_loader_test.cpp
  $<TARGET_OBJECTS:vswpg_pixbuf_glue>)
target_link_libraries(pixbuf_loader_test PRIVATE vswpg_pixbuf_glue vswpg_test_support GTest::gtest_main)
target_compile_definitions(pixbuf_loader_test PRIVATE "VSWPG_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
gtest_discover_tests(pixbuf_loader_test DISCOVERY_TIMEOUT 60)

if(VSWPG_SANITIZE OR VSWPG_TSAN OR NOT TARGET wpgconv OR NOT TARGET mkwpg2)
  return()
endif()
add_test(NAME desktop_install
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/desktop/installed.sh ${PROJECT_BINARY_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/desktop-test ${CMAKE_INSTALL_LIBDIR} ${VSWPG_PIXBUF_MODULEDIR}
    ${VSWPG_PIXBUF_QUERY_LOADERS} $<TARGET_FILE:mkwpg2> ${PROJECT_SOURCE_DIR}/samples)
