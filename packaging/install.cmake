# SPDX-License-Identifier: MIT
# Where Casa Lookout goes when installed, and its Debian package.
#
#   bin/clookout                             the program
#   bin/casa-lookout                         the launcher of the desktop entry
#   libexec/casa-lookout/clookout-viewer     the log viewer
#   libexec/casa-lookout/clookout-help       the help viewer
#   libexec/casa-lookout/clookout-history    the history's plot
#   libexec/casa-lookout/clookout-service    the program as a service (clookout --service)
#   lib/systemd/user/casa-lookout.service    its unit for the user's service manager
#   share/casa-lookout/CLOOKOUT.HLP          the help file
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man1
#
# The program finds its tools and the help file relative to its own folder,
# so the whole tree may be installed under any prefix.

set(LOOKOUT_APP_ID io.github.casa_lookout.CasaLookout)
set(LOOKOUT_TOOLS_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/casa-lookout)
set(LOOKOUT_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/casa-lookout)

# The version the three programs print for --version (the tools' main is
# their shared one).
foreach(program clookout tools_common)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE LOOKOUT_VERSION="${PROJECT_VERSION}")
  endif()
endforeach()

# The installed layout, as paths relative to the program's folder.
file(RELATIVE_PATH tools_from_bindir ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/casa-lookout)
file(RELATIVE_PATH data_from_bindir ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/casa-lookout)
# `clookout --service` finds the service's program among the tools.
if(TARGET platform_kernel)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/kernel/service_program.cpp
    TARGET_DIRECTORY platform_kernel PROPERTIES
    COMPILE_DEFINITIONS "LOOKOUT_INSTALLED_TOOLS_DIR=\"${tools_from_bindir}\"")
  if(LOOKOUT_BUILD_TREE_PATHS)
    set_property(SOURCE ${PROJECT_SOURCE_DIR}/platform/kernel/service_program.cpp
      TARGET_DIRECTORY platform_kernel APPEND PROPERTY
      COMPILE_DEFINITIONS "LOOKOUT_BUILD_DIR=\"${PROJECT_BINARY_DIR}\"")
  endif()
endif()
if(TARGET platform_qt_desktop)
  target_compile_definitions(platform_qt_desktop PRIVATE
    LOOKOUT_INSTALLED_TOOLS_DIR="${tools_from_bindir}"
    LOOKOUT_INSTALLED_DATA_DIR="${data_from_bindir}")
  if(LOOKOUT_BUILD_TREE_PATHS)
    target_compile_definitions(platform_qt_desktop PRIVATE LOOKOUT_BUILD_DIR="${PROJECT_BINARY_DIR}")
  endif()
endif()

# A prefix that cannot be written is said once, plainly, before any file.
install(CODE "
  set(lookout_bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -E make_directory \"\${lookout_bindir}\"
                  RESULT_VARIABLE lookout_made OUTPUT_QUIET ERROR_QUIET)
  if(lookout_made EQUAL 0)
    execute_process(COMMAND test -w \"\${lookout_bindir}\" RESULT_VARIABLE lookout_made)
  endif()
  if(NOT lookout_made EQUAL 0)
    message(FATAL_ERROR \"Casa Lookout cannot be installed under \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}: \"
                        \"\${lookout_bindir} cannot be made or written. Install as root, or choose a \"
                        \"prefix you can write to, for example: cmake --install build --prefix ~/.local\")
  endif()
")

if(TARGET clookout)
  install(TARGETS clookout RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/casa-lookout DESTINATION ${CMAKE_INSTALL_BINDIR})
# The programs the program starts go beside each other in libexec; a new tool
# joins this list (and the three-program loop for --version above).
set(LOOKOUT_INSTALLED_TOOLS clookout-viewer clookout-help clookout-history clookout-service)
foreach(tool ${LOOKOUT_INSTALLED_TOOLS})
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${LOOKOUT_TOOLS_INSTALL_DIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/tools/help/CLOOKOUT.HLP DESTINATION ${LOOKOUT_DATA_INSTALL_DIR})

# Desktop entry, metainfo and icons.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${LOOKOUT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${LOOKOUT_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${LOOKOUT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${LOOKOUT_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/casa-lookout.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${LOOKOUT_APP_ID}.svg)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${LOOKOUT_APP_ID}.png)
endforeach()

# Man pages, with the installed paths written in.  They are written when
# installing, straight into the destination, so that they name the prefix
# given to cmake --install (or the package's /usr) and need no write access
# to the build folder.
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(CMAKE_INSTALL_FULL_LIBEXECDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}\")
  set(CMAKE_INSTALL_FULL_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
  set(lookout_mandir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
  foreach(lookout_page clookout:clookout casa-lookout:clookout clookout-viewer:clookout-viewer
                       clookout-help:clookout-help clookout-history:clookout-history)
    string(REPLACE \":\" \";\" lookout_page \"\${lookout_page}\")
    list(GET lookout_page 0 lookout_name)
    list(GET lookout_page 1 lookout_source)
    if(lookout_name STREQUAL lookout_source)
      file(READ \"${CMAKE_CURRENT_LIST_DIR}/man/\${lookout_source}.1.in\" lookout_text)
      string(CONFIGURE \"\${lookout_text}\" lookout_text @ONLY)
    else()
      # Another name of the same page: it points at the page itself.
      set(lookout_text \".so man1/\${lookout_source}.1\\n\")
    endif()
    message(STATUS \"Installing: \${lookout_mandir}/\${lookout_name}.1\")
    file(WRITE \"\${lookout_mandir}/\${lookout_name}.1\" \"\${lookout_text}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${lookout_mandir}/\${lookout_name}.1\")
  endforeach()
")

# The service's unit for the user's service manager, with the installed
# program's path written in when installing (as the man pages).
install(CODE "
  set(LOOKOUT_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(lookout_unitdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
  file(READ \"${CMAKE_CURRENT_LIST_DIR}/casa-lookout.service.in\" lookout_text)
  string(CONFIGURE \"\${lookout_text}\" lookout_text @ONLY)
  message(STATUS \"Installing: \${lookout_unitdir}/casa-lookout.service\")
  file(WRITE \"\${lookout_unitdir}/casa-lookout.service\" \"\${lookout_text}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${lookout_unitdir}/casa-lookout.service\")
")

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/casa-lookout RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/changelog
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/casa-lookout)

# The Debian package: make package (cpack -G DEB).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME casa-lookout)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Casa Lookout developers")
set(CPACK_PACKAGE_CONTACT "The Casa Lookout developers <casa-lookout@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop supervisor for a house: alarms, heating, cooling, humidity")
# The extended description as Debian shows it: lines of at most 80
# characters (cpack indents each).
set(CPACK_PACKAGE_DESCRIPTION
    "Casa Lookout takes the readings of the house's interface unit once a
second, watches four burglar-alarm zones, a fire alarm and a panic alarm,
switches the heating, the cooling and a humidifier to hold the operator's set
points, and appends every event to a dated log.

A log viewer, a help viewer and a plot of the house's history come with it;
the desktop menu starts it in a folder of its own, where its log is kept, and
a unit for the user's service manager runs it day and night with no display.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/casa-lookout/casa-lookout)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The offscreen and X11 platform plugins are loaded at run time, so the
# library scan cannot see them; nor the fonts: the window's system font is
# DejaVu Sans Condensed (fonts-dejavu-extra); nor libmosquitto, opened when an
# interface unit is configured, and libcanberra, opened with the first sound.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-dejavu-core, fonts-dejavu-extra, libmosquitto1, libcanberra0")
# libsystemd0 (the service's notify calls) is found by the library scan.
# The beeps' sounds: libcanberra loads its PulseAudio driver at run time and
# plays the freedesktop sound theme; without them the display's bell rings.
# Qt's Wayland platform, for a Wayland desktop without Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra-pulse, sound-theme-freedesktop, qt6-wayland")
set(CPACK_STRIP_FILES ON)
# The manual pages and the changelog compressed, and the programs without the
# compiler's notes, in the package alone: an installed tree (cmake --install)
# keeps them as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/finish-package.cmake)
include(CPack)
