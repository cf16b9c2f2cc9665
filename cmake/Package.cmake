# The Debian package (`make package`): the install tree under /usr, its runtime
# dependencies read from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mp3tarnwickburn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "MP3 Tarnwick Burn")
set(CPACK_PACKAGE_CONTACT "MP3 Tarnwick Burn maintainers <maintainers@tarnwickburn.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop audio toolkit: CD burner, CD ripper and DVD audio recorder")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "MP3 Tarnwick Burn turns playlists of MP3 files into audio CDs, plays and converts\n"
       "them, and designs CD labels. It comes with kelbrun, an audio CD ripper, and\n"
       "SolvaneX, which records the sound of a DVD-Video disc to WAV and MP3 files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
