# The browser build's toolchain: emscripten's own CMake platform file,
# found beside the emcc on PATH (EMSCRIPTEN_ROOT overrides).
if(DEFINED ENV{EMSCRIPTEN_ROOT})
  set(ESCAPE_EMSCRIPTEN_ROOT $ENV{EMSCRIPTEN_ROOT})
else()
  find_program(ESCAPE_EMCC emcc REQUIRED)
  file(REAL_PATH ${ESCAPE_EMCC} emcc_real)
  get_filename_component(ESCAPE_EMSCRIPTEN_ROOT ${emcc_real} DIRECTORY)
endif()
if(NOT EXISTS ${ESCAPE_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
  message(FATAL_ERROR "no emscripten at ${ESCAPE_EMSCRIPTEN_ROOT}: install Debian's emscripten (tools/web.sh does) or set EMSCRIPTEN_ROOT")
endif()
include(${ESCAPE_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
# The libraries tools/web.sh builds; nothing of the host's.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/../build-web/deps/prefix)
