# Install tests: `cmake --install` into a fresh prefix, then a C consumer built against that tree
# with pkg-config (install_pkg_config) and with find_package (install_find_package), the host
# program of the README built as the README says (install_readme_host), and the README's C program
# and Python on the conversion library (install_readme_convert).
set(VSWPG_INSTALL_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/install-test)
set(VSWPG_INSTALL_TEST_PREFIX ${VSWPG_INSTALL_TEST_DIR}/prefix)

# A sanitizer build's library needs the sanitizer runtime in the program that loads it, and under
# Clang also the runtime's C++ part and the C++ library, the filter being C++.
set(_cflags "")
set(_libs "")
if(VSWPG_SANITIZE)
  set(_cflags "-fsanitize=address,undefined -fno-sanitize-recover=all")
  if(CMAKE_C_COMPILER_ID MATCHES "Clang")
    string(APPEND _cflags " -fsanitize-link-c++-runtime")
    set(_libs "-lstdc++")
  endif()
endif()
if(VSWPG_TSAN)
  set(_cflags "-fsanitize=thread")
endif()
set(VSWPG_CONSUMER_ENV ${CMAKE_COMMAND} -E env "CONSUMER_CFLAGS=${_cflags}" "CONSUMER_LIBS=${_libs}")

add_test(NAME install_pkg_config
  COMMAND ${VSWPG_CONSUMER_ENV} sh ${CMAKE_CURRENT_SOURCE_DIR}/install/run.sh ${PROJECT_BINARY_DIR}
    ${VSWPG_INSTALL_TEST_PREFIX} ${CMAKE_INSTALL_LIBDIR} ${CMAKE_C_COMPILER})
set_tests_properties(install_pkg_config PROPERTIES FIXTURES_SETUP vswpg_installed)

add_test(NAME install_find_package
  COMMAND ${VSWPG_CONSUMER_ENV} sh ${CMAKE_CURRENT_SOURCE_DIR}/install/find_package.sh
    ${VSWPG_INSTALL_TEST_PREFIX} ${CMAKE_INSTALL_LIBDIR} ${VSWPG_INSTALL_TEST_DIR}/find_package
    ${CMAKE_C_COMPILER})
set_tests_properties(install_find_package PROPERTIES FIXTURES_REQUIRED vswpg_installed)

add_test(NAME install_readme_host
  COMMAND ${VSWPG_CONSUMER_ENV} sh ${CMAKE_CURRENT_SOURCE_DIR}/install/readme_host.sh
    ${PROJECT_SOURCE_DIR}/README.md ${VSWPG_INSTALL_TEST_PREFIX} ${CMAKE_INSTALL_LIBDIR}
    ${CMAKE_C_COMPILER} ${VSWPG_INSTALL_TEST_DIR}/readme_host)
set_tests_properties(install_readme_host PROPERTIES FIXTURES_REQUIRED vswpg_installed)

# The README's "In a C program" and "In Python" (the latter where the library loads into a plain
# interpreter: not in a sanitized build).
set(_python "")
if(VSWPG_PYTHON3 AND NOT VSWPG_SANITIZE AND NOT VSWPG_TSAN)
  set(_python ${VSWPG_PYTHON3})
endif()
add_test(NAME install_readme_convert
  COMMAND ${VSWPG_CONSUMER_ENV} sh ${CMAKE_CURRENT_SOURCE_DIR}/install/readme_convert.sh
    ${PROJECT_SOURCE_DIR}/README.md ${VSWPG_INSTALL_TEST_PREFIX} ${CMAKE_INSTALL_LIBDIR}
    ${CMAKE_C_COMPILER} ${VSWPG_INSTALL_TEST_DIR}/readme_convert ${_python})
set_tests_properties(install_readme_convert PROPERTIES FIXTURES_REQUIRED vswpg_installed)
