# The Debian package (`make package`): the install tree under /usr, its runtime
# dependencies read from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mp3tarnwickburn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "MP3 Tarnwick Burn")
set(CPACK_PACKAGE_CONTACT "MP3 Tarnwick Burn maintainers <maintainers@tarnwickburn.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop audio toolkit: CD burner, CD ripper and DVD audio recorder")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "MP3 Tarnwick Burn turns playlists of MP3 files into audio CDs, plays and\n"
       "converts them, and designs CD labels. It comes with kelbrun, an audio CD\n"
       "ripper, and SolvaneX, which records the sound of a DVD-Video disc to WAV and\n"
       "MP3 files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The package's own documents: the copyright file and the changelog, compressed as
# Debian keeps it (no name or time stamp in the gzip header).
set(debian ${CMAKE_CURRENT_LIST_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian}/changelog)
execute_process(COMMAND gzip -9nc ${debian}/changelog OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${debian}/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION share/doc/mp3tarnwickburn)

include(CPack)
