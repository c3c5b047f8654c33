# Install tests: `cmake --install` into a fresh prefix, then a C consumer built against that tree
# with pkg-config (install_pkg_config) and with find_package (install_find_package).
set(VSWPG_INSTALL_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/install-test)
set(VSWPG_INSTALL_TEST_PREFIX ${VSWPG_INSTALL_TEST_DIR}/prefix)

# A sanitizer build's library needs the sanitizer runtime in the program that loads it.
set(VSWPG_CONSUMER_FLAGS "")
if(VSWPG_SANITIZE)
  list(APPEND VSWPG_CONSUMER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(VSWPG_TSAN)
  list(APPEND VSWPG_CONSUMER_FLAGS -fsanitize=thread)
endif()

add_test(NAME install_pkg_config
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/run.sh ${PROJECT_BINARY_DIR}
    ${VSWPG_INSTALL_TEST_PREFIX} ${CMAKE_INSTALL_LIBDIR} ${CMAKE_C_COMPILER} ${VSWPG_CONSUMER_FLAGS})
set_tests_properties(install_pkg_config PROPERTIES FIXTURES_SETUP vswpg_installed)

list(JOIN VSWPG_CONSUMER_FLAGS " " _consumer_flags)
add_test(NAME install_find_package
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/find_package.sh ${VSWPG_INSTALL_TEST_PREFIX}
    ${CMAKE_INSTALL_LIBDIR} ${VSWPG_INSTALL_TEST_DIR}/find_package ${CMAKE_C_COMPILER}
    "${_consumer_flags}")
set_tests_properties(install_find_package PROPERTIES FIXTURES_REQUIRED vswpg_installed)
