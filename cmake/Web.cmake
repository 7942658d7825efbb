# The browser build (emscripten). escape-room-window becomes the page's
# program (web/index.html loads it); escape-room and the tests run under
# node with the real file system, so that scripts and fixtures keep their
# paths. Included at the end of the root CMakeLists.txt.

set(ESCAPE_WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(ESCAPE_WEB_FONTS ${CMAKE_BINARY_DIR}/web-fonts)

# Node programs: every executable but the page's.
function(escape_web_node_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT t STREQUAL "escape-room-window")
      # Node 20's fetch cannot load a local file: compile the wasm in line.
      target_link_options(${t} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0
                                       -sALLOW_MEMORY_GROWTH=1)
    endif()
  endforeach()
endfunction()
escape_web_node_targets(${CMAKE_SOURCE_DIR})
if(ESCAPE_BUILD_TESTS)
  escape_web_node_targets(${CMAKE_SOURCE_DIR}/tests)
  # It needs Linux's mount namespaces; the test preset web leaves it out.
  if(TARGET prefs_lock_test)
    set_target_properties(prefs_lock_test PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()

if(TARGET escape-room-window)
  # The fonts, cut to the characters the content and the sources use, go in
  # at the paths the font lookup tries first.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(ESCAPE_PYFTSUBSET pyftsubset REQUIRED)
  set(font_dir /usr/share/fonts/truetype/dejavu)
  set(fonts ${font_dir}/DejaVuSans.ttf ${font_dir}/DejaVuSans-Bold.ttf)
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/content/*.yaml ${CMAKE_SOURCE_DIR}/Scripts/*.cpp
    ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.h)
  set(subset ${ESCAPE_WEB_FONTS}/DejaVuSans.ttf ${ESCAPE_WEB_FONTS}/DejaVuSans-Bold.ttf)
  add_custom_command(OUTPUT ${subset}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/web/subset_fonts.py ${ESCAPE_WEB_FONTS} ${fonts} -- ${texts}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/subset_fonts.py ${fonts} ${texts}
    COMMENT "Cutting the fonts to the content's characters")
  add_custom_target(web_fonts DEPENDS ${subset})
  add_dependencies(escape-room-window web_fonts)

  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
  set_target_properties(escape-room-window PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${ESCAPE_WEB_DIR}
    LINK_DEPENDS "${content_files};${subset};${CMAKE_SOURCE_DIR}/web/index.html;${CMAKE_SOURCE_DIR}/tests/scripts/walkthrough.script")
  target_link_options(escape-room-window PRIVATE
    # No Asyncify: the window's loop runs a pass per browser frame
    # (emscripten_set_main_loop_arg), and a script in the window unpaced.
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
    -sFORCE_FILESYSTEM=1 -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['FS','ENV']"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    # For the page's tests (?script=walkthrough.script); 15 KB, 3 KB gzipped.
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/tests/scripts/walkthrough.script@/tests/walkthrough.script"
    "SHELL:--preload-file ${ESCAPE_WEB_FONTS}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
    "SHELL:--preload-file ${ESCAPE_WEB_FONTS}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
  # SDL 2.26's JavaScript calls these; emscripten 3.1.6 leaves them out.
  # LINK_FLAGS is passed as written: target_link_options would escape the $.
  set_property(TARGET escape-room-window APPEND_STRING PROPERTY LINK_FLAGS
    " -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall")
  # The page and its script sit beside the program.
  add_custom_command(TARGET escape-room-window POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js ${ESCAPE_WEB_DIR}/)
endif()
