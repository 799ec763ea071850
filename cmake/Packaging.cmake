# What `cmake --install` puts in place and what `cpack -G DEB` packs: both programs, the
# desktop entry, the icons, the AppStream metainfo, the manual pages, the bash completion, the
# user manual and the shipped data under share/kestrova. Included at the end of the top
# CMakeLists, once the program targets exist.
include(GNUInstallDirs)

if(TARGET kestrova-cli)
    install(TARGETS kestrova-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET kestrova)
    install(TARGETS kestrova RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Desktop integration.
install(FILES ${CMAKE_SOURCE_DIR}/res/org.kestrova.Kestrova.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/org.kestrova.Kestrova.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/res/icons/kestrova.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/res/icons/kestrova-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME kestrova.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/res/kestrova-cli.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME kestrova-cli)

# Shipped data: the template database, the files of res/data and the RDAP data of res/rdap,
# under share/kestrova of the install and of the build tree alike, where ShippedDataFile()
# looks beside the program's folder.
set(KESTROVA_BUILD_DATA_DIR ${CMAKE_BINARY_DIR}/share/kestrova)
add_custom_target(shipped_data ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTROVA_BUILD_DATA_DIR}/rdap
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/res/data ${KESTROVA_BUILD_DATA_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/res/rdap
        ${KESTROVA_BUILD_DATA_DIR}/rdap
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/Vexmoor.md ${KESTROVA_BUILD_DATA_DIR}
    DEPENDS template_database
    COMMENT "Copying the shipped data to share/kestrova")
if(TARGET kestrova_test_support)
    add_dependencies(kestrova_test_support shipped_data)
endif()
install(FILES ${CMAKE_BINARY_DIR}/Vexmoor.md DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrova)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/res/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrova
    PATTERN README.md EXCLUDE)
# The RDAP data keeps its README: it tells where the files come from.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/res/rdap/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrova/rdap)

# Manual pages and the Debian changelog, compressed as Debian ships them (no time stamp, so
# that two builds give the same bytes).
set(KESTROVA_PACKED_DIR ${CMAKE_BINARY_DIR}/packed)
set(KESTROVA_PACKED_FILES)
foreach(source docs/man/kestrova.1 docs/man/kestrova-cli.1 res/debian/changelog)
    get_filename_component(name ${source} NAME)
    set(packed ${KESTROVA_PACKED_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${packed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTROVA_PACKED_DIR}
        COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/${source} > ${packed}
        DEPENDS ${CMAKE_SOURCE_DIR}/${source}
        COMMENT "Compressing ${source}")
    list(APPEND KESTROVA_PACKED_FILES ${packed})
endforeach()
add_custom_target(packed_docs ALL DEPENDS ${KESTROVA_PACKED_FILES})
install(FILES ${KESTROVA_PACKED_DIR}/kestrova.1.gz ${KESTROVA_PACKED_DIR}/kestrova-cli.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The documentation folder: README, the user manual when there is one, the copyright file
# and the changelog.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/res/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${KESTROVA_PACKED_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/manual)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/manual DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/screenshots)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/screenshots DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestrova developers <kestrova@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find lapsed web domains that still carry inbound links")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrova harvests candidate domains that have lapsed (deleted by their\n"
    "registry, on hold or close to expiry) but still carry inbound links and\n"
    "search-engine presence, thins them out with filters, measures their link\n"
    "popularity, checks whether they can be registered and keeps the chosen\n"
    "ones under monitoring. It comes as a desktop program (kestrova) and a\n"
    "command-line twin (kestrova-cli) for scripts and scheduled runs.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies are read from the binaries by dpkg-shlibdeps, never listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
