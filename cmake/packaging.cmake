# The Debian package, made by CPack from whatever the install rules install
# (scripts/package builds it): the programs stripped, installed under /usr,
# and the libraries they need as dependencies, found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT ${QUORVANE_MAIL})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUORVANE_HOME_PAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert audio and video files for players, phones and the web")
# Lines of at most 79 characters: Debian shows them as they are.
set(CPACK_PACKAGE_DESCRIPTION [[
Quorvane converts audio and video files in a desktop window: put files into
the list, choose what they should become (a video or audio format, a device
such as a phone or a games console, a video website or a web page player) and
press Convert. Every format comes with presets, and codec, frame size, frame
rate, aspect ratio, bitrates, sample rate and channels can be fine-tuned. An
output never replaces a file.

The package also holds quorvane-convert, the same conversions from a shell,
several files at once, and quorvane-engine, the transcoding engine in the
FFmpeg command-line syntax.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# quorvane_VERSION-RELEASE_ARCH.deb, as Debian names its packages.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(QUORVANE_PACKAGE_MAINTAINER "The Quorvane developers <${QUORVANE_MAIL}>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opening the output folder, the help and the About box's links goes through
# xdg-open; Qt's translations give its stock dialogs (message boxes, the file
# dialog) the user's language, as the program's own catalogues give the rest.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
