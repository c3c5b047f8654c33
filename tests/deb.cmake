# The Debian packages (cmake/packages.cmake): built, listed and checked where dpkg-deb is; as root
# also installed, used and purged (tests/deb/packages.sh). A sanitizer build's programs and loader
# are no packages to install, so only the other builds run it. It holds dpkg's lock, and the
# installed files are the system's, so it runs alone.
find_program(VSWPG_DPKG_DEB dpkg-deb)
if(NOT VSWPG_DPKG_DEB OR VSWPG_SANITIZE OR VSWPG_TSAN OR NOT TARGET wpgconv)
  return()
endif()
add_test(NAME deb_packages
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/deb/packages.sh ${PROJECT_BINARY_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/deb-test ${PROJECT_SOURCE_DIR}/samples)
set_tests_properties(deb_packages PROPERTIES RUN_SERIAL ON TIMEOUT 600)
