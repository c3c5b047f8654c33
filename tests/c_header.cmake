# The public headers are C11 as well as C++: every header compiles alone (and twice over) in a
# strict C11 and in a C++ translation unit, and c_header_test checks that C and C++ agree on the
# layout of every public record. A header that breaks C breaks the build here.
set(VSWPG_C_HEADER_DIR ${CMAKE_CURRENT_SOURCE_DIR}/c_header)
file(GLOB VSWPG_PUBLIC_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/vswpg/*.h)

add_executable(c_header_test ${VSWPG_C_HEADER_DIR}/header_test.c ${VSWPG_C_HEADER_DIR}/header_cxx.cpp)
set(VSWPG_C_HEADER_TARGETS c_header_test)
foreach(header ${VSWPG_PUBLIC_HEADERS})
  get_filename_component(header_name ${header} NAME)
  get_filename_component(header_stem ${header} NAME_WE)
  foreach(language c cpp)
    set(target c_header_${header_stem}_${language})
    add_library(${target} OBJECT ${VSWPG_C_HEADER_DIR}/single_header.${language})
    target_compile_definitions(${target} PRIVATE "VSWPG_HEADER=\"vswpg/${header_name}\"")
    target_sources(c_header_test PRIVATE $<TARGET_OBJECTS:${target}>)
    list(APPEND VSWPG_C_HEADER_TARGETS ${target})
  endforeach()
endforeach()

foreach(target ${VSWPG_C_HEADER_TARGETS})
  set_target_properties(${target} PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
    CXX_EXTENSIONS OFF)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include ${VSWPG_C_HEADER_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -pedantic)
endforeach()

add_test(NAME c_header_test COMMAND c_header_test)
