# The board server: vorlake-board, over the game's core library, started with no system driver. SQLite is
# its embedded store, libpq the way to a shared PostgreSQL. Built when both libraries are there
# (tools/setup.sh --board installs them; ./board does).
find_package(SQLite3 QUIET)
find_package(PostgreSQL QUIET)
find_package(Threads REQUIRED)
if(SQLite3_FOUND AND PostgreSQL_FOUND)
  file(GLOB BOARD_SOURCES CONFIGURE_DEPENDS src/board/*.cpp)
  list(REMOVE_ITEM BOARD_SOURCES ${CMAKE_SOURCE_DIR}/src/board/board_main.cpp)
  add_library(board_core STATIC ${BOARD_SOURCES})
  target_link_libraries(board_core PUBLIC vorlake_core SQLite::SQLite3 PostgreSQL::PostgreSQL Threads::Threads)

  add_executable(vorlake_board src/board/board_main.cpp)
  target_link_libraries(vorlake_board PRIVATE board_core)
  target_compile_definitions(vorlake_board PRIVATE BOARD_GAME_DIR="${GAME_DIR}")
  set_target_properties(vorlake_board PROPERTIES OUTPUT_NAME vorlake-board
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/board)
  add_dependencies(vorlake_board game_data game_levels)

  # The board's unit tests join the one test program; its scripts run the real server on 127.0.0.1.
  file(GLOB BOARD_TEST_SOURCES CONFIGURE_DEPENDS tests/board/*_test.cpp)
  if(TARGET unit_tests)
    target_sources(unit_tests PRIVATE ${BOARD_TEST_SOURCES})
    target_link_libraries(unit_tests PRIVATE board_core)
    add_dependencies(unit_tests vorlake_board make_board_runs)   # the scripts run both
  endif()
  # Real runs for the scripts and the benchmark, flown through the game (tests/board/make_board_runs.cpp).
  add_executable(make_board_runs EXCLUDE_FROM_ALL tests/board/make_board_runs.cpp)
  target_include_directories(make_board_runs PRIVATE tests)
  target_link_libraries(make_board_runs PRIVATE board_core vorlake_pilot)
  set_target_properties(make_board_runs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  # The load script's client (bench/board_load.sh): readers and a steady stream of submissions.
  add_executable(board_load EXCLUDE_FROM_ALL tools/board_load.cpp)
  target_link_libraries(board_load PRIVATE Threads::Threads)
  set_target_properties(board_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  # The verifier's rate (Google Benchmark); not built by default, never run by the tests.
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(board_bench EXCLUDE_FROM_ALL bench/board_bench.cpp)
    target_include_directories(board_bench PRIVATE tests)
    target_link_libraries(board_bench PRIVATE board_core vorlake_pilot benchmark::benchmark)
    target_compile_definitions(board_bench PRIVATE GAME_DIR="${GAME_DIR}")
    add_dependencies(board_bench game_data game_levels)
  endif()
  file(GLOB BOARD_SCRIPTS CONFIGURE_DEPENDS tests/board/*_test.sh)
  foreach(script ${BOARD_SCRIPTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME board.${name} COMMAND bash ${script} $<TARGET_FILE:vorlake_board> ${GAME_DIR}
             $<TARGET_FILE:make_board_runs>)
    set_tests_properties(board.${name} PROPERTIES TIMEOUT 300 LABELS board
                         ENVIRONMENT BOARD_SCREENSHOT=${CMAKE_BINARY_DIR}/board/page.png)
  endforeach()
  # The sanitizer build is never packaged, and its browser would draw the same page: the server's own code is
  # checked there by the other scripts.
  if(VORLAKE_SANITIZE)
    set_tests_properties(board.package_test board.page_test PROPERTIES DISABLED TRUE)
  endif()
else()
  message(STATUS "The board server is not built: it needs libsqlite3-dev and libpq-dev (tools/setup.sh --board)")
endif()
