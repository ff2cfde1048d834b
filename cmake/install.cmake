# Installing the user programs with their manual pages, and the Debian package of them.
#
# KORV_PROGRAMS is the one list of programs a user runs. Each whose target exists goes into
# bin/, with its manual page, kept beside its sources as <folder>/<program>.1, into
# share/man/man1/ (compressed, as Debian keeps them). The sample makers, tests, benchmarks and
# fuzz targets are not on the list and have no install rules, so the install tree and the
# package hold these programs and their pages and nothing else.
#
# A page's .TH line names its version as "Korvane V@KORV_VERSION_IMAGE@" or
# "Korvane V@KORV_VERSION_SCENE@": the build fills in the number of the top CMakeLists.txt, in
# <build>/man/<program>.1, which is the page that is compressed and installed.
include(GNUInstallDirs)

set(KORV_PROGRAMS scalepic pic2mip fusepic umbragen png2pic pic2png picinfo pacdump pac2pic mesh2pac pac2mesh)

# The programs of this build that are installed, for the checks in tests/install.
set(KORV_INSTALLED_PROGRAMS "")
set(manPages "")
foreach(prog IN LISTS KORV_PROGRAMS)
  if(NOT TARGET ${prog})
    continue()
  endif()
  get_target_property(progDir ${prog} SOURCE_DIR)
  set(page ${progDir}/${prog}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "${prog} is installed with its manual page, and ${page} is missing")
  endif()
  file(STRINGS ${page} header REGEX "^\\.TH ")
  if(NOT header MATCHES "\"Korvane V@KORV_VERSION_(IMAGE|SCENE)@\"")
    message(FATAL_ERROR "${page}: the .TH line names the version as \"Korvane V@KORV_VERSION_IMAGE@\" "
                        "or \"Korvane V@KORV_VERSION_SCENE@\", which the build fills in")
  endif()
  set(pageOut ${CMAKE_BINARY_DIR}/man/${prog}.1)
  configure_file(${page} ${pageOut} @ONLY)
  set(pageGz ${pageOut}.gz)
  # -n keeps the name and time out of the file, so the same page gives the same bytes.
  add_custom_command(OUTPUT ${pageGz}
                     COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${pageOut} ${pageGz}
                     DEPENDS ${pageOut}
                     COMMENT "Compressing the manual page of ${prog}"
                     VERBATIM)
  list(APPEND manPages ${pageGz})
  install(TARGETS ${prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${pageGz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND KORV_INSTALLED_PROGRAMS ${prog})
endforeach()
add_custom_target(manpages ALL DEPENDS ${manPages})

# The Debian package: `cpack -G DEB` in a build tree (the release build for a package to hand
# out) makes korvane-post_<version>_<arch>.deb of everything above, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane-post)
# The version of the newest programs of the set.
if(KORV_VERSION_SCENE VERSION_GREATER KORV_VERSION_IMAGE)
  set(CPACK_PACKAGE_VERSION ${KORV_VERSION_SCENE})
else()
  set(CPACK_PACKAGE_VERSION ${KORV_VERSION_IMAGE})
endif()
set(CPACK_PACKAGE_VENDOR Korvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "post-processing tools of the Korvane image synthesis suite")
set(CPACK_PACKAGE_DESCRIPTION [[
Command-line programs that work on the suite's native image files and scene
packet files: resizing, mip-map textures, compositing (optionally shown on an
emulated 256-colour screen), PNG conversion in and out, shadow volumes for the
lights of a scene, scene listing and rendering, and 3D models of every
common format into scenes and back.]])
set(KORV_PACKAGE_MAINTAINER "Korvane post-processing tools <korvane-post@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The dependencies (libpng, the model library, the C and C++ runtimes) as dpkg-shlibdeps finds
# them in the programs; without it, the packages of the libraries they link, named as Debian 12
# names them.
find_program(KORV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libassimp5, libc6, libgcc-s1, libpng16-16, libstdc++6")
endif()
include(CPack)
