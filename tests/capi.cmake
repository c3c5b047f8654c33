# The test of libvswpgconv.so (capi_test.cpp) calls the library itself, through its C interface
# alone. And the library's dynamic symbol table holds exactly the functions its header declares
# (every VSWPG_CONV_API name), no C++ name and none of the filter's unprefixed C names; its SONAME
# is libvswpgconv.so.0.
#
# This file is both the tests' registration (included by tests/CMakeLists.txt) and the check of
# the symbols (run as `cmake -DLIBRARY=... -DNM=... -DOBJDUMP=... -DHEADER=... -P capi.cmake`).
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET capi_test AND TARGET vswpgconv)
    target_link_libraries(capi_test PRIVATE vswpgconv)
  endif()
  if(TARGET vswpgconv)
    add_test(NAME exported_symbols_vswpgconv
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:vswpgconv> -DNM=${CMAKE_NM}
        -DOBJDUMP=${CMAKE_OBJDUMP} -DHEADER=${PROJECT_SOURCE_DIR}/include/vswpg/convert.h
        -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()
cmake_minimum_required(VERSION 3.25)

file(READ ${HEADER} header)
string(REGEX MATCHALL "VSWPG_CONV_API [^(]*[ *](vswpg_[a-z_]+)\\(" declarations "${header}")
set(expected "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*[ *](vswpg_[a-z_]+)\\($" "\\1" name "${declaration}")
  list(APPEND expected ${name})
endforeach()
if(NOT expected)
  message(FATAL_ERROR "no VSWPG_CONV_API function found in ${HEADER}")
endif()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(found "")
set(problems "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ @]+)")
    list(APPEND found ${CMAKE_MATCH_2})
    if(NOT CMAKE_MATCH_2 IN_LIST expected)
      list(APPEND problems "unexpected symbol exported: ${CMAKE_MATCH_2}")
    elseif(NOT CMAKE_MATCH_1 STREQUAL "T")
      list(APPEND problems "${CMAKE_MATCH_2} is exported as '${CMAKE_MATCH_1}', not as a function")
    endif()
  endif()
endforeach()
foreach(name IN LISTS expected)
  if(NOT name IN_LIST found)
    list(APPEND problems "missing export: ${name}")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT headers MATCHES "SONAME +libvswpgconv\\.so\\.0\n")
  list(APPEND problems "SONAME is not libvswpgconv.so.0")
endif()
if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "${LIBRARY}:\n  ${report}")
endif()
list(LENGTH found count)
message(STATUS "${count} exported names, those of the header; SONAME libvswpgconv.so.0")
