# The Python module's tests (python/tests, pytest) on the libvswpgconv.so of this build. A
# sanitized library cannot be loaded into an interpreter that was not built with the sanitizer's
# runtime, so those builds leave them to the others (the release builds of `make test`).
if(NOT TARGET vswpgconv OR NOT VSWPG_PYTHON3 OR VSWPG_SANITIZE OR VSWPG_TSAN)
  return()
endif()
execute_process(COMMAND ${VSWPG_PYTHON3} -c "import pytest" RESULT_VARIABLE _no_pytest OUTPUT_QUIET ERROR_QUIET)
if(_no_pytest)
  message(STATUS "pytest not found for ${VSWPG_PYTHON3} (Debian: python3-pytest): the Python module is not tested")
  return()
endif()
add_test(NAME python_module
  COMMAND ${CMAKE_COMMAND} -E env VSWPG_CONV_LIBRARY=$<TARGET_FILE:vswpgconv>
    PYTHONPATH=${PROJECT_SOURCE_DIR}/python PYTHONDONTWRITEBYTECODE=1
    ${VSWPG_PYTHON3} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/python/tests)
