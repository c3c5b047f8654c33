# Render-level tests: fixture pictures converted by wpgconv to PNG, SVG and PDF, the SVG drawn by
# librsvg and by headless Chromium and the PDF by poppler, each compared with our PNG
# (tests/render/render_check.sh). They need wpgconv with Cairo (the PNG is the reference); a
# renderer that is not installed makes its tests skip. The label "render" selects them:
# `ctest --preset release -L render`. Known failures and their causes: tests/render/expected_failures.txt.
# Fixtures drawn in black on whole pixels are also measured for grey pixels: tests/render/crisp.txt.
# tests/render/render_survey.sh (not a test) compares the renderers over many pictures at once.
if(NOT TARGET wpgconv)
  return()
endif()
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(RENDER_CAIRO IMPORTED_TARGET cairo)
endif()
if(PKG_CONFIG_FOUND)
  pkg_check_modules(RENDER_FONTCONFIG IMPORTED_TARGET fontconfig)
endif()
if(NOT RENDER_CAIRO_FOUND)
  message(STATUS "Cairo not found: no render-level tests")
  return()
endif()

add_executable(render_fixtures render/render_fixtures.cpp support/wpg_builder.cpp)
target_include_directories(render_fixtures PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_compile_options(render_fixtures PRIVATE ${VSWPG_STDLIB_FALSE_POSITIVES})
target_compile_features(render_fixtures PRIVATE cxx_std_20)
# The pictures of shapes and skewed bitmaps, which no level-1 file holds, drawn by the writers' sinks.
add_executable(render_scenes render/render_scenes.cpp support/shape_scenes.cpp)
target_include_directories(render_scenes PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(render_scenes PRIVATE vswpg_convert vswpg_drawing_linked)
# The level-2 pictures, written with the level-2 builder; the mixed one by the generator of
# tools/mkwpg2, compiled in.
add_executable(level2_fixtures render/level2_fixtures.cpp support/wpg2_builder.cpp
  ${PROJECT_SOURCE_DIR}/tools/mkwpg2/clip_art.cpp ${PROJECT_SOURCE_DIR}/tools/mkwpg2/bitmap_art.cpp)
target_include_directories(level2_fixtures PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support ${PROJECT_SOURCE_DIR}/tools/mkwpg2)
target_compile_features(level2_fixtures PRIVATE cxx_std_20)
target_compile_options(level2_fixtures PRIVATE ${VSWPG_STDLIB_FALSE_POSITIVES})
add_executable(render_compare render/render_compare.cpp)
target_link_libraries(render_compare PRIVATE PkgConfig::RENDER_CAIRO)
target_compile_features(render_compare PRIVATE cxx_std_20)

# The converter's faces against the fonts installed here (convert/pixels/font_metrics.h).
if(RENDER_FONTCONFIG_FOUND)
  add_executable(render_font_check render/render_font_check.cpp)
  target_link_libraries(render_font_check PRIVATE vswpg_convert vswpg_drawing_linked PkgConfig::RENDER_CAIRO
    PkgConfig::RENDER_FONTCONFIG)
  add_test(NAME render.font_metrics COMMAND render_font_check)
  set_tests_properties(render.font_metrics PROPERTIES LABELS render SKIP_RETURN_CODE 77)
endif()

# NAME or NAME@SCALE: a picture converted at that scale (default 1), checked in every renderer.
# SOURCE is render_check.sh's: wpg (render_fixtures), scene (render_scenes) or wpg2 (level2_fixtures).
function(vswpg_render_checks source)
  foreach(entry ${ARGN})
    string(REPLACE "@" ";" parts "${entry}")
    list(GET parts 0 fixture)
    list(LENGTH parts n)
    set(scale 1)
    if(n GREATER 1)
      list(GET parts 1 scale)
    endif()
    foreach(renderer ${VSWPG_RENDERERS})
      add_test(NAME render.${entry}.${renderer}
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/render/render_check.sh
          $<TARGET_FILE_DIR:render_fixtures> $<TARGET_FILE:wpgconv> ${CMAKE_CURRENT_BINARY_DIR}/render
          ${CMAKE_CURRENT_SOURCE_DIR}/render/expected_failures.txt ${fixture} ${scale} ${renderer} ${source})
      set_tests_properties(render.${entry}.${renderer} PROPERTIES
        LABELS render SKIP_RETURN_CODE 77 TIMEOUT 120)
    endforeach()
  endforeach()
endfunction()
set(VSWPG_RENDERERS librsvg chromium pdf)

# The level-1 pictures of render_fixtures.
vswpg_render_checks(wpg
  shapes arcs curves colours
  pens_hairline pens_hairline@2 pens_wide
  hatches_clear hatches_opaque
  text_align text_faces text_angles text_latin1 text_giant
  bitmap_in_vector_11 bitmap_in_vector_20 bitmap_turned bitmap_one_bit colour_map_later bitmap@4
  bitmap bitmap@1.5 bitmap_mono bitmap_mono@4
  odd_frame odd_frame@0.77 dots dots@1.5 pens_wide_dashed)

# The pictures of tests/support/shape_scenes.h, drawn by the writers' sinks themselves.
vswpg_render_checks(scene
  shape_fill_rules shape_curves shape_gradients shape_gradients@2 shape_dashes shape_joins shape_thin
  shape_thin@2 bitmap_skewed bitmap_skewed@3 shape_dotted shape_dotted@1.37
  shape_wide_dashes)

# The level-2 pictures of level2_fixtures, read by the level-2 reader.
vswpg_render_checks(wpg2
  l2_holes l2_curves l2_gradients l2_gradients@2 l2_pens l2_pens@2 l2_rounded
  l2_bitmap_turned l2_bitmap_turned@3 l2_bitmap_rle l2_text l2_mixed)

# Our PNG shows the bitmaps of a vector picture where they belong, and the colours colour maps
# give, at the pixels tests/render/probes.txt names.
foreach(fixture bitmap_in_vector_11 bitmap_in_vector_20 bitmap_turned bitmap_one_bit colour_map_later bitmap_mono)
  add_test(NAME render.${fixture}.placed
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/render/render_check.sh
      $<TARGET_FILE_DIR:render_fixtures> $<TARGET_FILE:wpgconv> ${CMAKE_CURRENT_BINARY_DIR}/render
      ${CMAKE_CURRENT_SOURCE_DIR}/render/expected_failures.txt ${fixture} 1 placed)
  set_tests_properties(render.${fixture}.placed PROPERTIES LABELS render TIMEOUT 60)
endforeach()

# The text of our PDF reads back as the picture's (tests/render/pdf_texts.txt): level 1 and level 2.
foreach(entry text_faces:wpg text_latin1:wpg text_angles:wpg l2_text:wpg2)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 fixture)
  list(GET parts 1 source)
  add_test(NAME render.${fixture}.pdftext
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/render/render_check.sh
      $<TARGET_FILE_DIR:render_fixtures> $<TARGET_FILE:wpgconv> ${CMAKE_CURRENT_BINARY_DIR}/render
      ${CMAKE_CURRENT_SOURCE_DIR}/render/expected_failures.txt ${fixture} 1 pdftext ${source})
  set_tests_properties(render.${fixture}.pdftext PROPERTIES LABELS render SKIP_RETURN_CODE 77 TIMEOUT 60)
endforeach()
