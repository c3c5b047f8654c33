# The test of libvswpgconv.so (capi_test.cpp) calls the library itself, through its C interface
# alone. And the library's dynamic symbol table holds exactly the functions its header declares
# (every VSWPG_CONV_API name), no C++ name and none of the filter's unprefixed C names; its SONAME
# is libvswpgconv.so.0.
#
# The symbols are checked by exported_symbols.cmake, given the header.
if(TARGET capi_test AND TARGET vswpgconv)
  target_link_libraries(capi_test PRIVATE vswpgconv)
endif()
if(TARGET vswpgconv)
  add_test(NAME exported_symbols_vswpgconv
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:vswpgconv> -DNM=${CMAKE_NM}
      -DOBJDUMP=${CMAKE_OBJDUMP} -DHEADER=${PROJECT_SOURCE_DIR}/include/vswpg/convert.h
      -DSONAME=libvswpgconv.so.0 -P ${CMAKE_CURRENT_LIST_DIR}/exported_symbols.cmake)
endif()
