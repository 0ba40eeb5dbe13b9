# data.dat: make_data draws every picture, font, palette and sound into data_src/, pack_data.sh packs them.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
set(VORLAKE_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the DejaVu TrueType fonts")

# The drawing code is compiled once and shared with the icon maker (cmake/package.cmake).
file(GLOB DATA_DRAWING_SOURCES CONFIGURE_DEPENDS tools/data_*.cpp)
add_library(data_drawing OBJECT ${DATA_DRAWING_SOURCES})
target_include_directories(data_drawing PUBLIC tools)
target_link_libraries(data_drawing PUBLIC PkgConfig::ALLEGRO PkgConfig::FREETYPE m)
add_executable(make_data tools/make_data.cpp)
target_link_libraries(make_data PRIVATE data_drawing)
set_target_properties(make_data PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Rewritten only when the password changes, so a new password re-packs the file.
set(DATA_SOURCE_DIR ${CMAKE_BINARY_DIR}/data_src)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/data_password.stamp CONTENT "${VORLAKE_DATA_PASSWORD}\n")

add_custom_command(
  OUTPUT ${GAME_DIR}/data.dat
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DATA_SOURCE_DIR}
  COMMAND make_data ${DATA_SOURCE_DIR} ${VORLAKE_FONT_DIR}
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/pack_data.sh ${DATA_SOURCE_DIR} ${GAME_DIR}/data.dat
          ${VORLAKE_DATA_PASSWORD}
  DEPENDS make_data ${CMAKE_SOURCE_DIR}/tools/pack_data.sh ${CMAKE_BINARY_DIR}/data_password.stamp
  COMMENT "Drawing and packing data.dat"
  VERBATIM)
add_custom_target(game_data ALL DEPENDS ${GAME_DIR}/data.dat)
