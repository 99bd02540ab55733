# The Debian package, made by CPack from the ordinary build:
#   cpack -G DEB        (in the build folder; scripts/package.sh does it all)
# It installs below /usr, where the program finds its data in
# /usr/share/vemo-control/; the library dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vemo-control)
set(CPACK_PACKAGE_VENDOR "Brelta-vestrak")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operate and configure a Vemo radiation detector unit")
# Installed through DESTDIR with the prefix /usr, so that the rules'
# absolute folders (/lib/udev) land in the package, never on the building
# machine, and the install rules see the package's prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(VEMO_PACKAGE_MAINTAINER "Brelta-vestrak <vemo-control@brelta-vestrak.example>" CACHE STRING
    "Maintainer named in the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit's own German texts (standard buttons, print dialog).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wx3.2-i18n")
# "Show Log files" opens the folder through xdg-open; the monitoring
# service's alerting rules are Prometheus'.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils, prometheus")
# The synopsis is the summary above; CPack indents these paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Vemo Control connects to a Vemo two-channel radiation detector unit over
the network or USB, shows the count rates of both channels, the device
status and a strip chart of the analog outputs, edits the system and
operational parameters, saves and loads parameter files, measures the
background, calibrates the detector high voltage, updates the firmware and
prints a configuration report.

The command-line tool vemoctl offers the same functions to scripts and
serves a detector's live state to Prometheus, for which the package brings
alerting rules and a Grafana dashboard. The package installs udev rules
that let the user at the seat open the device on USB without root.")
# The maintainer scripts reload, restart on upgrade, stop and forget the
# package's services, if it has any: plain units by name, templates
# ("name@.service") by the instances that systemd has of them.
set(VEMO_SYSTEMD_UNIT_NAMES "")
set(VEMO_SYSTEMD_TEMPLATES "")
foreach(unit IN LISTS VEMO_SYSTEMD_UNITS)
  get_filename_component(name ${unit} NAME)
  if(name MATCHES "^(.+@)\\.service$")
    string(APPEND VEMO_SYSTEMD_TEMPLATES " ${CMAKE_MATCH_1}")
  else()
    string(APPEND VEMO_SYSTEMD_UNIT_NAMES " ${name}")
  endif()
endforeach()
string(STRIP "${VEMO_SYSTEMD_UNIT_NAMES}" VEMO_SYSTEMD_UNIT_NAMES)
string(STRIP "${VEMO_SYSTEMD_TEMPLATES}" VEMO_SYSTEMD_TEMPLATES)
foreach(script postinst prerm postrm)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${script}.in ${CMAKE_CURRENT_BINARY_DIR}/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/postinst
    ${CMAKE_CURRENT_BINARY_DIR}/prerm
    ${CMAKE_CURRENT_BINARY_DIR}/postrm)
# Files below /etc that dpkg keeps as edited (and removes on purge).
if(VEMO_CONFFILES)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/conffiles "${VEMO_CONFFILES}")
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/conffiles)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
