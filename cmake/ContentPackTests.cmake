# The content-heavy tests once more with the content pack off, so that the
# files are read both ways: from the pack (the default) and parsed from disk.
# Included at the end of tests/CMakeLists.txt; the copies carry the label
# "pack_off". A cross build (the browser's) makes no pack: nothing to add.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
set(ESCAPE_PACK_OFF_TESTS blue_content_test green_content_test hub_content_test yellow_content_test
    shipped_fields_test preload_test)
foreach(name ${ESCAPE_PACK_OFF_TESTS})
  if(TARGET ${name})
    gtest_discover_tests(${name} TEST_SUFFIX .pack_off DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS pack_off TIMEOUT 120 ENVIRONMENT "ESCAPE_CONTENT_PACK=off")
  endif()
endforeach()
foreach(script ${SCRIPT_TESTS})
  get_filename_component(name ${script} NAME_WE)
  set(platform "")
  if(name MATCHES "_android$")
    set(platform --platform android)
  endif()
  add_test(NAME script.${name}.pack_off
    COMMAND escape-room --headless ${platform} --content ${CMAKE_SOURCE_DIR}/content --set content_pack=off
            --prefs ${CMAKE_CURRENT_BINARY_DIR}/script-${name}.pack_off.prefs --fresh-prefs --script ${script})
  set_tests_properties(script.${name}.pack_off PROPERTIES TIMEOUT 120 LABELS pack_off)
endforeach()
