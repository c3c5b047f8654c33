# Debian packages of the install components (`make deb`, or `cpack -G DEB` in a build tree): one
# package a component, their dependencies on the system's libraries found by dpkg-shlibdeps and on
# each other named here. Included last, so that every component the tree installs is known.
#   lib        libvswpg0       libvswpg.so.0 and libvswpgdraw.so
#   dev        libvswpg-dev    headers, pkg-config, CMake files, the link name libvswpg.so
#   converter  wpgconv         wpgconv, its manual page and completion
#   desktop    vswpg-desktop   the picture type, the thumbnailer entry, the gdk-pixbuf loader
#   python     python3-vswpg   the Python module, where the tree has one
# Any other component becomes a package vswpg-NAME that depends on libvswpg0.
#
# The system's caches need no scripts of ours: dpkg's file triggers rebuild them when files land
# in the folders their owners watch (shared-mime-info's for share/mime/packages, gdk-pixbuf's for
# its loaders folder), and CPack gives libvswpg0 the postinst and postrm that run ldconfig.
get_cmake_property(_components COMPONENTS)
if("Unspecified" IN_LIST _components)
  message(WARNING "An install rule names no COMPONENT: what it installs is in no Debian package")
  list(REMOVE_ITEM _components Unspecified)
endif()
set(CPACK_COMPONENTS_ALL ${_components})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vswpg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vswpg developers <vswpg@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
find_program(VSWPG_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VSWPG_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Our own libraries are found where the build tree puts them; the packages that hold them are
  # named below, as dependencies between components.
  function(vswpg_shared_library_dirs dir out)
    set(found ${${out}})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        get_target_property(where ${target} LIBRARY_OUTPUT_DIRECTORY)
        if(NOT where)
          get_property(where DIRECTORY ${dir} PROPERTY BINARY_DIR)
        endif()
        list(APPEND found ${where})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
      vswpg_shared_library_dirs(${subdir} found)
    endforeach()
    list(REMOVE_DUPLICATES found)
    set(${out} ${found} PARENT_SCOPE)
  endfunction()
  set(_library_dirs ${PROJECT_BINARY_DIR})
  vswpg_shared_library_dirs(${PROJECT_SOURCE_DIR} _library_dirs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_library_dirs})
else()
  message(STATUS "dpkg-shlibdeps not found (Debian: dpkg-dev): the Debian packages name no system libraries")
endif()

set(_about "Part of vswpg, which reads WPG pictures of levels 1 and 2 and converts them to SVG, PNG and PDF.")
# name, package, one line of description, the components it depends on.
set(_packages
  "lib|libvswpg0|WPG import filter library and its drawing library|"
  "dev|libvswpg-dev|WPG import filter: headers, pkg-config and CMake files|lib"
  "converter|wpgconv|convert WPG pictures to SVG, PNG and PDF|lib"
  "desktop|vswpg-desktop|WPG pictures on the desktop: type, thumbnails, gdk-pixbuf loader|lib"
  "python|python3-vswpg|WPG pictures converted from Python|lib")
foreach(_component ${_components})
  set(_package vswpg-${_component})
  set(_summary "vswpg component ${_component}")
  set(_depends lib)
  foreach(_entry ${_packages})
    string(REPLACE "|" ";" _fields "${_entry}")
    list(GET _fields 0 _name)
    if(_name STREQUAL _component)
      list(GET _fields 1 _package)
      list(GET _fields 2 _summary)
      list(GET _fields 3 _depends)
    endif()
  endforeach()
  if(_component STREQUAL "lib")
    set(_depends "")
  endif()
  string(TOUPPER ${_component} _upper)
  set(CPACK_DEBIAN_${_upper}_PACKAGE_NAME ${_package})
  # The first line is the package's summary.
  set(CPACK_DEBIAN_${_upper}_DESCRIPTION "${_summary}\n${_about}")
  set(CPACK_COMPONENT_${_upper}_DEPENDS ${_depends})
endforeach()
# The library package names its soname for packages built against it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "shared-mime-info, wpgconv")
# The module is pure Python over the library: no interpreter of ours to find it by shlibdeps.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/deb/python/prerm")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
include(CPack)
