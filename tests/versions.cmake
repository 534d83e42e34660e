# One version number for everything a user installs: the project's, from which the library's
# VERSION, the .pc file and the CMake package version file are made. Fails unless
# debian/changelog's newest entry carries it and CHANGELOG.md has a section for it.
# Run with -DVERSION=<project version> -DSOURCE=<source dir>.
file(STRINGS ${SOURCE}/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^displist \\(([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog: no version in its first line: ${newest}")
endif()
# The upstream part: no epoch, no Debian revision (the source format is native and has neither,
# but the number that must agree is the upstream one either way).
string(REGEX REPLACE "^[0-9]+:" "" debian "${CMAKE_MATCH_1}")
string(REGEX REPLACE "-[^-]+$" "" debian "${debian}")
if(NOT debian STREQUAL VERSION)
  message(FATAL_ERROR "debian/changelog is at ${debian}, project() in CMakeLists.txt at "
                      "${VERSION}: give both the same version (dch -v ${VERSION})")
endif()
string(REPLACE "." "\\." pattern "${VERSION}")
file(STRINGS ${SOURCE}/CHANGELOG.md section REGEX "^## \\[${pattern}\\]")
if(NOT section)
  message(FATAL_ERROR "CHANGELOG.md has no section \"## [${VERSION}]\"")
endif()
message(STATUS "version ${VERSION}: CMakeLists.txt, debian/changelog and CHANGELOG.md agree")
