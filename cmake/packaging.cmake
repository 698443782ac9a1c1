# What a user installs, and CPack's packages of it: on Linux the Debian
# package stowfold_VERSION_amd64.deb, on Windows stowfold-VERSION-win64.zip.
# Every version below is project()'s; scripts/package.sh builds both.
# Included by the top-level CMakeLists.txt once the programs' targets exist.

set(STOWFOLD_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(STOWFOLD_PACKAGE_CONTACT "Stowfold developers <stowfold@example.org>"
    CACHE STRING "Maintainer of the packages, as 'Name <address>'")
set(STOWFOLD_PROGRAMS)
foreach(program stowfold stowfold-sweep)
  if(TARGET ${program})
    list(APPEND STOWFOLD_PROGRAMS ${program})
  endif()
endforeach()

# The release date is that of the changelog's newest entry, which must be the
# release that project() names: a new version needs its changelog entry.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${STOWFOLD_PACKAGING_DIR}/changelog)
file(STRINGS ${STOWFOLD_PACKAGING_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^stowfold \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: its newest entry is not version "
                      "${PROJECT_VERSION} of project(): '${changelog_head}'")
endif()
file(STRINGS ${STOWFOLD_PACKAGING_DIR}/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "packaging/changelog: no date in '${changelog_trailer}'")
endif()
set(release_day ${CMAKE_MATCH_1})
set(release_year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} release_month)
math(EXPR release_month "${release_month} + 1")
string(LENGTH ${release_day} day_digits)
string(LENGTH ${release_month} month_digits)
if(day_digits EQUAL 1)
  set(release_day 0${release_day})
endif()
if(month_digits EQUAL 1)
  set(release_month 0${release_month})
endif()
set(STOWFOLD_RELEASE_DATE ${release_year}-${release_month}-${release_day})

if(WIN32)
  # Each program carries a version resource.
  set(descriptions_stowfold "Stowfold")
  set(descriptions_stowfold-sweep "Stowfold command-line front end")
  foreach(STOWFOLD_PROGRAM ${STOWFOLD_PROGRAMS})
    set(STOWFOLD_PROGRAM_DESCRIPTION ${descriptions_${STOWFOLD_PROGRAM}})
    set(version_rc ${CMAKE_BINARY_DIR}/version_info/${STOWFOLD_PROGRAM}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/ui/win32/resources/version_info.rc.in ${version_rc} @ONLY)
    target_sources(${STOWFOLD_PROGRAM} PRIVATE ${version_rc})
  endforeach()

  # The zip: the two programs, the README and the licence, in one folder.
  install(TARGETS ${STOWFOLD_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME stowfold-${PROJECT_VERSION}-win64)
else()
  set(generated ${CMAKE_BINARY_DIR}/packaging)
  set(doc_dir share/doc/stowfold)
  # Manual pages and the changelog go in compressed, without a time stamp.
  function(stowfold_gzip source target)
    execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${target}
                    COMMAND_ERROR_IS_FATAL ANY)
  endfunction()
  foreach(page stowfold stowfold-sweep)
    configure_file(${STOWFOLD_PACKAGING_DIR}/man/${page}.1.in ${generated}/${page}.1 @ONLY)
    stowfold_gzip(${generated}/${page}.1 ${generated}/${page}.1.gz)
    install(FILES ${generated}/${page}.1.gz DESTINATION share/man/man1)
  endforeach()
  stowfold_gzip(${STOWFOLD_PACKAGING_DIR}/changelog ${generated}/changelog.gz)
  set(metainfo ${generated}/io.github.stowfold.Stowfold.metainfo.xml)
  configure_file(${STOWFOLD_PACKAGING_DIR}/stowfold.metainfo.xml.in ${metainfo} @ONLY)

  install(TARGETS ${STOWFOLD_PROGRAMS} RUNTIME DESTINATION bin)
  install(FILES ${STOWFOLD_PACKAGING_DIR}/stowfold.desktop DESTINATION share/applications)
  install(FILES ${metainfo} DESTINATION share/metainfo)
  install(DIRECTORY ${STOWFOLD_PACKAGING_DIR}/icons/hicolor DESTINATION share/icons)
  install(FILES ${STOWFOLD_PACKAGING_DIR}/completion/stowfold-sweep
          DESTINATION share/bash-completion/completions)
  install(FILES ${STOWFOLD_PACKAGING_DIR}/copyright ${PROJECT_SOURCE_DIR}/README.md
                ${generated}/changelog.gz
          DESTINATION ${doc_dir})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${STOWFOLD_PACKAGE_CONTACT})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: computed by dpkg-shlibdeps from the programs' libraries.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGE_DESCRIPTION
      "The game UnrealTournament keeps the packages it downloads from servers in its
Cache folder under cryptic keys, listed in the cache index cache.ini.
Stowfold moves the cached packages of the kinds you choose (maps, music,
sounds, system files, textures) into the game's Maps, Music, Sounds, System
and Textures folders under their real names, and rewrites the cache index
without them. It never moves a package over an existing file, keeps a list
of names it never moves, logs every step and remembers your choices.
.
This package holds the window, stowfold, and the command-line front end,
stowfold-sweep.")
endif()

set(CPACK_PACKAGE_NAME stowfold)
set(CPACK_PACKAGE_VENDOR "Stowfold developers")
set(CPACK_PACKAGE_CONTACT ${STOWFOLD_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "moves UnrealTournament's cached packages into the game's folders")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
include(CPack)
