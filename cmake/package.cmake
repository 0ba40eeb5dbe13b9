# The Debian package: ./package builds the targets below and runs CPack's DEB generator on this folder.
# The program goes to /usr/lib/games/vorlake (it works in its current folder, so it is not a command of its
# own); /usr/games/vorlake is the launcher that gives each player a folder of their own.

# The distribution's hardening flags (stack protector, fortified functions, read-only relocations bound at
# start, position-independent code), as dpkg-buildflags gives them to Debian's own packages. Run from the
# source folder, its file-prefix map keeps this folder's path out of the program; the build folder gets one
# of its own, so two builds of the same source in different folders give the same program.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS AND NOT VORLAKE_SANITIZE)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(HARDENING_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  set(build_map -ffile-prefix-map=${CMAKE_BINARY_DIR}=./build)
  foreach(target vorlake vorlake_core)
    target_compile_options(${target} PRIVATE ${HARDENING_CPPFLAGS} ${HARDENING_CXXFLAGS} ${build_map})
  endforeach()
  target_link_options(vorlake PRIVATE ${HARDENING_LDFLAGS})
endif()

# The credits name the day the program was built: the compiler takes it from SOURCE_DATE_EPOCH when that is
# set (./package sets the commit's date), and the credits are compiled again whenever it changes.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/source_date.stamp CONTENT "$ENV{SOURCE_DATE_EPOCH}\n")
set_source_files_properties(src/ui/credits.cpp PROPERTIES OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/source_date.stamp
                            COMPILE_OPTIONS -Wno-date-time)

# The icon, drawn by the data maker's own code at the sizes the desktop's icon theme asks for.
set(ICON_SIZES 16 24 32 48 64 128 256)
set(ICON_DIR ${CMAKE_BINARY_DIR}/icons)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
add_executable(make_icon EXCLUDE_FROM_ALL tools/make_icon.cpp)
target_link_libraries(make_icon PRIVATE data_drawing PkgConfig::PNG)
set_target_properties(make_icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(ICON_FILES)
foreach(size ${ICON_SIZES})
  list(APPEND ICON_FILES ${ICON_DIR}/vorlake-${size}.png)
endforeach()
add_custom_command(OUTPUT ${ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ICON_DIR}
  COMMAND make_icon ${ICON_DIR} ${ICON_SIZES}
  DEPENDS make_icon
  COMMENT "Drawing the icon")

# Debian wants the manual page and the change log compressed, without a time stamp.
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
add_custom_command(OUTPUT ${DIST_DIR}/vorlake.6.gz ${DIST_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
  COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/dist/vorlake.6 ${DIST_DIR}/vorlake.6.gz
  COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/dist/changelog ${DIST_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/vorlake.6 ${CMAKE_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the manual page and the change log"
  VERBATIM)
# The game window's icon: the same picture, small, compiled into the program as the library's X11 port wants it.
set(WINDOW_ICON_SOURCE ${ICON_DIR}/window_icon.cpp)
add_custom_command(OUTPUT ${WINDOW_ICON_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ICON_DIR}
  COMMAND make_icon --xpm ${WINDOW_ICON_SOURCE} 64
  DEPENDS make_icon
  COMMENT "Drawing the window icon")
target_sources(vorlake PRIVATE ${WINDOW_ICON_SOURCE})

# The player's manual: the README from the game's description to the keys, the files and the display, up to
# where it turns to installing and building.
add_custom_command(OUTPUT ${DIST_DIR}/README.md.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
  COMMAND sh -c "{ echo '# Vorlake'; echo; sed -n '/^Vorlake is /,/^## Install/p' \"$1\" | sed '$d'; } | gzip -9n > \"$2\""
          sh ${CMAKE_SOURCE_DIR}/README.md ${DIST_DIR}/README.md.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md
  COMMENT "Taking the player's manual from the README"
  VERBATIM)
add_custom_target(package_files
  DEPENDS ${ICON_FILES} ${DIST_DIR}/vorlake.6.gz ${DIST_DIR}/changelog.gz ${DIST_DIR}/README.md.gz)

# The synthesizer's patch set, linked relatively as Debian links within /usr.
file(RELATIVE_PATH patch_link_target /usr/share/games/vorlake ${VORLAKE_PATCH_DIR})
file(MAKE_DIRECTORY ${DIST_DIR})
file(CREATE_LINK ${patch_link_target} ${DIST_DIR}/freepats SYMBOLIC)

# CPack installs into its staging folder; it must not build the tests first (./package builds what it ships).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(SHARE_DIR share/games/vorlake)
install(TARGETS vorlake RUNTIME DESTINATION lib/games/vorlake)
# CPack strips with plain `strip`, which keeps the compilers' version notes; Debian's own packages drop them.
find_program(VORLAKE_OBJCOPY NAMES objcopy)
if(VORLAKE_OBJCOPY)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${VORLAKE_OBJCOPY} --remove-section=.comment
                            \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/games/vorlake/vorlake)
  endif()")
endif()
install(PROGRAMS dist/vorlake.sh DESTINATION games RENAME vorlake)
install(FILES ${GAME_DIR}/data.dat ${LEVEL_FILES} DESTINATION ${SHARE_DIR})
install(FILES ${PAR_FILES} DESTINATION ${SHARE_DIR} OPTIONAL)
install(FILES ${MUSIC_FILES} DESTINATION ${SHARE_DIR}/music)
if(TONE_PATCHES)
  install(FILES ${GAME_DIR}/freepats.cfg ${DIST_DIR}/freepats DESTINATION ${SHARE_DIR})
endif()
install(FILES dist/vorlake.desktop DESTINATION share/applications)
foreach(size ${ICON_SIZES})
  install(FILES ${ICON_DIR}/vorlake-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME vorlake.png)
endforeach()
install(FILES ${DIST_DIR}/vorlake.6.gz DESTINATION share/man/man6)
install(FILES dist/copyright ${DIST_DIR}/changelog.gz ${DIST_DIR}/README.md.gz DESTINATION share/doc/vorlake)
install(FILES dist/org.example.vorlake.metainfo.xml DESTINATION share/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlake)
# The version is the change log's newest entry, as in any Debian package.
file(STRINGS dist/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^vorlake \\(([^)]+)\\)")
  message(FATAL_ERROR "dist/changelog does not open with a \"vorlake (VERSION)\" entry")
endif()
set(CPACK_PACKAGE_VERSION ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS dist/changelog)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vorlake Team <vorlake@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cave-flying game with a gravity-bound lander")
# The long description in lines of at most 80 characters, as Debian's tools show it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Vorlake is a single-player cave-flyer. A small ship hangs under gravity in"
  "caves of rock: burn its engine to climb, steer with two side thrusters and set"
  "it down gently on the landing pads, which refuel it. Touching the rock, letting"
  "the engine overheat or a hard landing wrecks the ship; the checkered goal pad"
  "leads to the next cave. A game cannot be lost: the crashes are counted."
  "."
  "A campaign of caves, three difficulties that show a helping or a hiding layer,"
  "an original score played with the freepats instruments, records of each cave's"
  "best time and fewest crashes, keyboard and gamepad.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS freepats)
include(CPack)

# The package test builds the package and, on a new machine, installs lintian first. The sanitizer build is
# never packaged.
if(VORLAKE_SANITIZE)
  set_tests_properties(e2e.package_test PROPERTIES DISABLED TRUE)
else()
  set_tests_properties(e2e.package_test PROPERTIES TIMEOUT 900)
endif()

# The board server's own binary package, vorlake-board, beside the game's (dist/board/build-deb.sh):
#   cmake --build build --target board_package
if(TARGET vorlake_board)
  add_custom_target(board_package
    COMMAND bash ${CMAKE_SOURCE_DIR}/dist/board/build-deb.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
    DEPENDS vorlake_board
    COMMENT "Packing vorlake-board"
    VERBATIM)
endif()
