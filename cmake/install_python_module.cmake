# Run by `cmake --install` (component python), with VSWPG_PYTHON3, VSWPG_PYTHON_DIR,
# VSWPG_PYTHON_SOURCE and VSWPG_CONV_LIBRARY set before: puts the module vswpg where the prefix's
# python3 looks for modules, decided now, for the prefix of `cmake --install --prefix`:
#   /usr                     lib/python3/dist-packages (Debian's own packages)
#   /usr/local               lib/python3.X/dist-packages (Debian's python3 reads it)
#   python3's user base      its user site (~/.local/lib/python3.X/site-packages)
#   any other prefix         lib/python3.X/site-packages, which PYTHONPATH must name
# VSWPG_PYTHON_DIR, when not empty, is the folder below the prefix instead. Beside the module,
# _library.py names the installed libvswpgconv.so, which the module loads first.
set(_prefix "${CMAKE_INSTALL_PREFIX}")
if(NOT "${VSWPG_PYTHON_DIR}" STREQUAL "")
  set(_dir "${_prefix}/${VSWPG_PYTHON_DIR}")
else()
  execute_process(COMMAND ${VSWPG_PYTHON3} -c
    "import site, sys; print('%d.%d' % sys.version_info[:2]); print(site.USER_BASE); print(site.USER_SITE)"
    OUTPUT_VARIABLE _facts OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" _facts "${_facts}")
  list(GET _facts 0 _version)
  list(GET _facts 1 _user_base)
  list(GET _facts 2 _user_site)
  if(_prefix STREQUAL "/usr")
    set(_dir "${_prefix}/lib/python3/dist-packages")
  elseif(_prefix STREQUAL "/usr/local")
    set(_dir "${_prefix}/lib/python${_version}/dist-packages")
  elseif(_prefix STREQUAL _user_base)
    set(_dir "${_user_site}")
  else()
    set(_dir "${_prefix}/lib/python${_version}/site-packages")
  endif()
endif()

# file(INSTALL) puts DESTDIR (a staged install, a package's tree) before the folder itself.
file(INSTALL "${VSWPG_PYTHON_SOURCE}/vswpg" DESTINATION "${_dir}"
  FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
# The library's path without DESTDIR: where it is once a package is in place.
file(WRITE "$ENV{DESTDIR}${_dir}/vswpg/_library.py"
  "# Written by the install: the libvswpgconv.so this module loads.\nLIBRARY = '${VSWPG_CONV_LIBRARY}'\n")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${_dir}/vswpg/_library.py")
message(STATUS "Python module vswpg: ${_dir}")

# Another python3 first on the PATH (a pyenv or a virtual environment) reads other folders: say so.
find_program(_path_python python3 NO_CACHE)
if(_path_python AND NOT _path_python STREQUAL VSWPG_PYTHON3 AND "$ENV{DESTDIR}" STREQUAL "")
  execute_process(COMMAND ${_path_python} -c "import sys; sys.exit(0 if sys.argv[1] in sys.path else 1)" "${_dir}"
    RESULT_VARIABLE _not_read OUTPUT_QUIET ERROR_QUIET)
  if(_not_read)
    message(STATUS "The python3 first on the PATH (${_path_python}) does not read ${_dir}: run "
      "${VSWPG_PYTHON3}, or set PYTHONPATH=${_dir}")
  endif()
endif()
