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

# The synthesizer reads every patch path relative to its index's folder (it ignores a "dir" line), so the
# game folder holds a link to the patch set and an index naming the files through it. Its index counts
# programs from 1, like the GUS cards' own: line 1 holds General MIDI program 0 (045_Pizzicato_Strings.pat
# is line 46). It plays nothing on the drum channel, so the index names the melodic patches only.
set(VORLAKE_PATCH_DIR /usr/share/midi/freepats CACHE PATH "Folder of the freepats instrument patches")
file(GLOB TONE_PATCHES ${VORLAKE_PATCH_DIR}/Tone_000/*.pat)
if(TONE_PATCHES)
  file(CREATE_LINK ${VORLAKE_PATCH_DIR} ${GAME_DIR}/freepats SYMBOLIC)
  set(index "")
  foreach(patch ${TONE_PATCHES})
    get_filename_component(name ${patch} NAME)
    string(REGEX MATCH "^[0-9]+" program ${name})
    math(EXPR number "${program} + 1")
    string(APPEND index "${number} freepats/Tone_000/${name}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${GAME_DIR}/freepats.cfg CONTENT "${index}")
endif()
