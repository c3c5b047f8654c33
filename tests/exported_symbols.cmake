# The shared library's dynamic symbol table holds exactly the filter's C names: the entry routines,
# the file routines, the record reader and the two readers, SODummy, SUAlloc and the two data
# tables. No C++ name, no helper. A name added to src/vswpg.map must be added here too, on purpose.
# Run with -DHEADER=FILE -DSONAME=NAME, it checks a library whose exports are the functions that
# header declares with VSWPG_CONV_API (libvswpgconv.so, tests/capi.cmake) instead.
#
# This file is both the test's registration (included by tests/CMakeLists.txt) and the check
# itself (run as `cmake -DLIBRARY=... -DNM=... -DOBJDUMP=... [-DHEADER=... -DSONAME=...]
# -P exported_symbols.cmake`).

set(VSWPG_EXPORTED_FUNCTIONS
  VwGetRtns
  VwStreamOpen VwStreamSection VwStreamRead VwStreamTell VwStreamSeek VwStreamClose
  VwGetInfo VwGetData VwSetData VwLocalUp VwLocalDown VwAllocProc VwFreeProc VwSetUser
  VwSetSoRtn VwStreamReadRecord VwDoSpecial VwGetSectionData VwSetSectionData
  SUAlloc SODummy
  VwBlockRead VwBlockSeek VwBlockTell VwBlockClose VwBlockOpen
  VwBlockToChar VwCharToBlock VwCharTell VwCharSeek vxfilbuf VwCharBlockOpen VwCharBlockClose
  WpgFilBuf WpgTell WpgSeek GetInt GetLong
  StreamReadVector StreamReadBmp)
set(VSWPG_EXPORTED_DATA WpgId WpgInit)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME exported_symbols
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:vswpg> -DNM=${CMAKE_NM}
      -DOBJDUMP=${CMAKE_OBJDUMP} -P ${CMAKE_CURRENT_LIST_FILE})
  return()
endif()
cmake_minimum_required(VERSION 3.25)

if(DEFINED HEADER)
  file(READ ${HEADER} header)
  string(REGEX MATCHALL "VSWPG_CONV_API [^(]*[ *](vswpg_[a-z_]+)\\(" declarations "${header}")
  set(VSWPG_EXPORTED_FUNCTIONS "")
  set(VSWPG_EXPORTED_DATA "")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE ".*[ *](vswpg_[a-z_]+)\\($" "\\1" name "${declaration}")
    list(APPEND VSWPG_EXPORTED_FUNCTIONS ${name})
  endforeach()
  if(NOT VSWPG_EXPORTED_FUNCTIONS)
    message(FATAL_ERROR "no VSWPG_CONV_API function found in ${HEADER}")
  endif()
else()
  set(SONAME libvswpg.so.0)
endif()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

# Lines are "address type name"; a versioned name would carry "@...".
string(REPLACE "\n" ";" lines "${listing}")
set(found "")
set(problems "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ @]+)")
    set(type ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    list(APPEND found ${name})
    if(name IN_LIST VSWPG_EXPORTED_FUNCTIONS AND NOT type STREQUAL "T")
      list(APPEND problems "${name} is exported as '${type}', not as a function")
    elseif(name IN_LIST VSWPG_EXPORTED_DATA AND NOT type MATCHES "^[BDR]$")
      list(APPEND problems "${name} is exported as '${type}', not as data")
    endif()
  endif()
endforeach()

set(expected ${VSWPG_EXPORTED_FUNCTIONS} ${VSWPG_EXPORTED_DATA})
foreach(name IN LISTS found)
  if(NOT name IN_LIST expected)
    if(name MATCHES "^_Z")
      list(APPEND problems "C++ symbol exported: ${name}")
    else()
      list(APPEND problems "unexpected symbol exported: ${name}")
    endif()
  endif()
endforeach()
foreach(name IN LISTS expected)
  if(NOT name IN_LIST found)
    list(APPEND problems "missing export: ${name}")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
string(REPLACE "." "\\." soname_pattern "${SONAME}")
if(NOT status EQUAL 0 OR NOT headers MATCHES "SONAME +${soname_pattern}\n")
  list(APPEND problems "SONAME is not ${SONAME}")
endif()

list(LENGTH found count)
if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "${LIBRARY}:\n  ${report}")
endif()
message(STATUS "${count} exported names, all expected; SONAME ${SONAME}")
