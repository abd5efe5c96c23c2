# The Debian package of the installed program: `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does it all).
set(CPACK_PACKAGE_NAME qeltasks)
set(CPACK_PACKAGE_VENDOR "Brenmoor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "to-do list manager for a small team")
set(CPACK_PACKAGE_DESCRIPTION
    "Qeltasks keeps the tasks of a work group in one database file and hands
them out to the team members: tasks with priority, status, percent complete,
recurring due dates, reminders, formatted notes and time tracking, in a tree
of categories. The package holds the desktop program qeltasks and its
command-line companion qeltasks-cli, which prints JSON for scripts.")
set(CPACK_PACKAGE_CONTACT "Qeltasks maintainers <maintainers@qeltasks.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://qeltasks.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The manual is opened in the desktop's browser; the icons follow the desktop's theme.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
