# The level maker and the level files: levels/levelNN.txt becomes ${GAME_DIR}/levelNN.vk, and its par
# times, when the source gives them, ${GAME_DIR}/levelNN.par.
add_executable(make_level tools/make_level.cpp src/level/cave_maker.cpp src/shell/packed.cpp)
target_include_directories(make_level PRIVATE tools src)
target_link_libraries(make_level PRIVATE PkgConfig::ALLEGRO)
set_target_properties(make_level PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

file(GLOB LEVEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/levels/level*.txt)
set(LEVEL_FILES)
set(PAR_FILES)   # made only for sources with a par line
foreach(source ${LEVEL_SOURCES})
  get_filename_component(stem ${source} NAME_WE)
  set(output ${GAME_DIR}/${stem}.vk)
  add_custom_command(OUTPUT ${output}
    BYPRODUCTS ${GAME_DIR}/${stem}.par
    COMMAND make_level ${source} ${output}
    DEPENDS ${source} make_level
    COMMENT "Compiling level ${stem}")
  list(APPEND LEVEL_FILES ${output})
  list(APPEND PAR_FILES ${GAME_DIR}/${stem}.par)
endforeach()
add_custom_target(game_levels ALL DEPENDS ${LEVEL_FILES})

# The pilots over the caves' routes (src/pilot): the steady autopilot of the route proofs and the pilot of a
# person's limits, shared by cave_pilot and the unit tests.
file(GLOB PILOT_SOURCES CONFIGURE_DEPENDS src/pilot/*.cpp)
add_library(vorlake_pilot STATIC ${PILOT_SOURCES})
target_link_libraries(vorlake_pilot PUBLIC vorlake_core)

# The honest measure of the caves: a pilot of a person's limits flies each cave, one try per seed.
#   build/tools/cave_pilot --seeds 1-20 [--cave N] [--pilot practised|casual]
add_executable(cave_pilot tools/cave_pilot.cpp)
target_link_libraries(cave_pilot PRIVATE vorlake_pilot)
target_compile_definitions(cave_pilot PRIVATE GAME_DIR="${GAME_DIR}")
set_target_properties(cave_pilot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_dependencies(cave_pilot game_data game_levels)
