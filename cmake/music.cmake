# The music: music/*.txt scores become ${GAME_DIR}/music/*.mid, and a patch index lets the MIDI
# synthesizer find Debian's freepats instruments.
add_executable(make_music tools/make_music.cpp)
set_target_properties(make_music PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

file(GLOB SCORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/music/*.txt)
set(MUSIC_FILES)
foreach(source ${SCORE_SOURCES})
  get_filename_component(stem ${source} NAME_WE)
  set(output ${GAME_DIR}/music/${stem}.mid)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DIR}/music
    COMMAND make_music ${source} ${output}
    DEPENDS ${source} make_music
    COMMENT "Compiling music ${stem}")
  list(APPEND MUSIC_FILES ${output})
endforeach()
add_custom_target(game_music ALL DEPENDS ${MUSIC_FILES})
add_dependencies(vorlake game_music)   # ./play builds the program, so it gets the music too

# The synthesizer reads every patch path relative to its index's folder (it ignores a "dir" line),
# so the game folder holds a link to the patch set and an index naming the files through it.
set(VORLAKE_PATCH_DIR /usr/share/midi/freepats CACHE PATH "Folder of the freepats instrument patches")
file(GLOB DRUM_PATCHES ${VORLAKE_PATCH_DIR}/Drum_000/*.pat)
file(GLOB TONE_PATCHES ${VORLAKE_PATCH_DIR}/Tone_000/*.pat)
if(DRUM_PATCHES OR TONE_PATCHES)
  file(CREATE_LINK ${VORLAKE_PATCH_DIR} ${GAME_DIR}/freepats SYMBOLIC)
  set(index "# Instruments of freepats for the game's music, by General MIDI number.\ndrumset 0\n")
  foreach(kind drumset bank)
    if(kind STREQUAL bank)
      set(patches ${TONE_PATCHES})
      string(APPEND index "bank 0\n")
    else()
      set(patches ${DRUM_PATCHES})
    endif()
    foreach(patch ${patches})
      # 035_Kick_1.pat plays key (or program) 35.
      get_filename_component(name ${patch} NAME)
      get_filename_component(folder ${patch} DIRECTORY)
      get_filename_component(folder ${folder} NAME)
      string(REGEX MATCH "^[0-9]+" number ${name})
      math(EXPR number "${number}")
      string(APPEND index "${number} freepats/${folder}/${name}\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${GAME_DIR}/freepats.cfg CONTENT "${index}")
endif()
