# The layers at run time: a headless run loads no SDL library, and a window's
# first frame is drawn without the sound and image libraries, which come
# later (the layers tests in tests/CMakeLists.txt check what is linked).
# The loader's trace names every library a run opens, dlopen'ed ones too.
set(ESCAPE_LAYERS_DIR ${CMAKE_CURRENT_BINARY_DIR}/layers)
file(MAKE_DIRECTORY ${ESCAPE_LAYERS_DIR})
add_test(NAME layers.headless_run_loads_no_sdl
  COMMAND sh -c [[
    out=$(printf 'scene Opening\nframes 2\n' | LD_DEBUG=files "$1" --headless --content "$2" --prefs "$3" \
          --fresh-prefs --script - 2>&1 >/dev/null) || { echo "$out"; exit 1; }
    echo "$out" | grep -q 'file=libyaml' || { echo "no loader trace"; exit 1; }
    ! echo "$out" | grep -i 'file=[^ ]*sdl'
  ]] sh $<TARGET_FILE:escape-room> ${CMAKE_SOURCE_DIR}/content ${ESCAPE_LAYERS_DIR}/headless.prefs)
if(ESCAPE_BUILD_SDL AND NOT EMSCRIPTEN)
  add_test(NAME layers.first_frame_loads_no_mixer_or_image
    COMMAND sh -c [[
      rm -f "$3" "${3%.txt}-desktop.txt"
      out=$(SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy ESCAPE_FIRST_FRAME_FD=3 \
            LD_DEBUG=files "$1" --content "$2" --prefs "$3" --window 360x640 2>&1 >/dev/null 3>/dev/null) \
        || { echo "$out"; exit 1; }
      echo "$out" | grep -q 'file=libSDL2-2.0' || { echo "the window did not load SDL"; exit 1; }
      ! echo "$out" | grep -E 'file=[^ ]*(SDL2_mixer|SDL2_image)'
    ]] sh $<TARGET_FILE:escape-room> ${CMAKE_SOURCE_DIR}/content ${ESCAPE_LAYERS_DIR}/window.prefs.txt)
  # Without its window module the launcher says how to play without one.
  add_test(NAME layers.missing_window_module_says_how_to_play_headless
    COMMAND sh -c [[
      d="$2/alone"; rm -rf "$d"; mkdir -p "$d"; cp "$1" "$d/"
      out=$("$d/escape-room" 2>&1); rc=$?; rm -rf "$d"; echo "$out"
      [ "$rc" -eq 2 ] && echo "$out" | grep -q \
        '^escape-room: cannot load the windowed game: .*escape-room-window.so.*; to play without a window, run: escape-room --headless --script FILE$'
    ]] sh $<TARGET_FILE:escape-room> ${ESCAPE_LAYERS_DIR})
endif()
