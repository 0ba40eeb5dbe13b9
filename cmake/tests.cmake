# Unit tests (one GoogleTest program over tests/<module>/*_test.cpp) and end-to-end scripts.
# ./play installs no test library: the game is built without the unit tests then.
find_package(GTest)
if(GTest_FOUND)
include(GoogleTest)

file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS tests/*/*_test.cpp)
list(FILTER UNIT_TEST_SOURCES EXCLUDE REGEX "/tests/board/")   # joined by cmake/board.cmake when it builds
add_executable(unit_tests tests/test_main.cpp ${UNIT_TEST_SOURCES})
target_include_directories(unit_tests PRIVATE tests)
target_link_libraries(unit_tests PRIVATE vorlake_pilot GTest::gtest PkgConfig::HTTPLIB)
# The tests see every sound and music call the game makes (tests/game/ship_flight_test.cpp).
target_link_options(unit_tests PRIVATE
  -Wl,--wrap=play_sample,--wrap=adjust_sample,--wrap=stop_sample,--wrap=set_volume,--wrap=play_midi,--wrap=stop_midi)
target_compile_definitions(unit_tests PRIVATE
  GAME_DIR="${GAME_DIR}"
  SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  TOOLS_DIR="${CMAKE_BINARY_DIR}/tools")
add_dependencies(unit_tests game_data game_levels)
if(VORLAKE_SANITIZE)
  target_compile_definitions(unit_tests PRIVATE SANITIZED_BUILD)   # the longest flights on fewer seeds
endif()
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()

# Each end-to-end script runs the real program under its own virtual display.
file(GLOB E2E_SCRIPTS CONFIGURE_DEPENDS tests/e2e/*_test.sh)
foreach(script ${E2E_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e.${name} COMMAND bash ${script} ${GAME_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 300 LABELS e2e RUN_SERIAL TRUE)
endforeach()

# A board server that misbehaves (junk, silence, dropped connections) for the online end-to-end script and
# bench/online_pacing.sh.
add_executable(online_stand_in tests/online/stand_in_server.cpp)
target_link_libraries(online_stand_in PRIVATE Threads::Threads)
set_target_properties(online_stand_in PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
