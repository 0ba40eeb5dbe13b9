# -DVORLAKE_FUZZ=ON (clang only): libFuzzer programs for the readers of outside input, in fuzz/.
# Each runs from its seed folder fuzz/corpus/<name>; fuzz/run_fuzzers.sh runs them all for a bounded time.
# The game library they link is built with the fuzzer's coverage too: without it a fuzzer sees only its own
# few lines and cannot tell one input from another.
option(VORLAKE_FUZZ "Build the libFuzzer programs (needs clang)" OFF)
if(VORLAKE_FUZZ)
  target_compile_options(vorlake_core PRIVATE -fsanitize=fuzzer-no-link)
  foreach(name level_reader settings_reader level_maker pcx_writer data_file replay_reader par_reader)
    add_executable(fuzz_${name} fuzz/${name}_fuzz.cpp)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(fuzz_${name} PRIVATE tools tests)
    target_link_libraries(fuzz_${name} PRIVATE vorlake_core)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
  # The board server's request handlers, over a scratch SQLite board.
  if(TARGET board_core)
    target_compile_options(board_core PRIVATE -fsanitize=fuzzer-no-link)
    add_executable(fuzz_board_request fuzz/board_request_fuzz.cpp)
    target_compile_options(fuzz_board_request PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_board_request PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_board_request PRIVATE board_core)
    set_target_properties(fuzz_board_request PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endif()
endif()
