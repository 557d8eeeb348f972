# What `cmake --install` puts where (GNU directories, see InstallLayout.cmake), and the Debian
# package CPack builds from the same rules (`cpack -G DEB` in the build directory).
set(PULSMARK_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(PULSMARK_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)
set(PULSMARK_APP_ID org.pulsmark.Pulsmark)

install(TARGETS pulsmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(f pm.sys pm64.sys pm.vxd)
  install(FILES driver/driver_file.txt DESTINATION ${PULSMARK_INSTALL_DRIVER_DIR} RENAME ${f})
endforeach()
install(DIRECTORY boards/ DESTINATION ${PULSMARK_INSTALL_DATA_DIR}/boards)

# The manual page, the changelog and the metadata carry the version; Debian wants the first
# two compressed without a time stamp.
set(VERSION ${PROJECT_VERSION})
set(DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/pulsmark)
set(DRIVERDIR ${CMAKE_INSTALL_PREFIX}/${PULSMARK_INSTALL_DRIVER_DIR})
configure_file(${PULSMARK_PACKAGING_DIR}/pulsmark.1 ${PULSMARK_GENERATED_DIR}/pulsmark.1 @ONLY)
configure_file(${PULSMARK_PACKAGING_DIR}/changelog ${PULSMARK_GENERATED_DIR}/changelog @ONLY)
configure_file(${PULSMARK_PACKAGING_DIR}/${PULSMARK_APP_ID}.metainfo.xml
               ${PULSMARK_GENERATED_DIR}/${PULSMARK_APP_ID}.metainfo.xml @ONLY)
foreach(f pulsmark.1 changelog)
  add_custom_command(OUTPUT ${PULSMARK_GENERATED_DIR}/${f}.gz
    COMMAND gzip -9nc ${PULSMARK_GENERATED_DIR}/${f} > ${PULSMARK_GENERATED_DIR}/${f}.gz
    DEPENDS ${PULSMARK_GENERATED_DIR}/${f} VERBATIM)
  list(APPEND PULSMARK_COMPRESSED ${PULSMARK_GENERATED_DIR}/${f}.gz)
endforeach()
add_custom_target(pm_packaging_files ALL DEPENDS ${PULSMARK_COMPRESSED})

install(FILES ${PULSMARK_GENERATED_DIR}/pulsmark.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PULSMARK_PACKAGING_DIR}/${PULSMARK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PULSMARK_GENERATED_DIR}/${PULSMARK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PULSMARK_PACKAGING_DIR}/copyright ${PULSMARK_GENERATED_DIR}/changelog.gz
        DESTINATION ${PULSMARK_INSTALL_DOC_DIR})
install(FILES README.md docs/board-file.md docs/report.md DESTINATION ${PULSMARK_INSTALL_DOC_DIR})

# The program's icon in the icon theme's sizes, drawn by the bitmap tool.
if(PULSMARK_UI)
  add_custom_command(OUTPUT ${PULSMARK_GENERATED_DIR}/icons/48x48/apps/${PULSMARK_APP_ID}.png
    COMMAND make_bitmaps --icons ${PULSMARK_GENERATED_DIR}/icons ${PULSMARK_APP_ID}
    DEPENDS make_bitmaps VERBATIM)
  add_custom_target(pm_icons ALL DEPENDS ${PULSMARK_GENERATED_DIR}/icons/48x48/apps/${PULSMARK_APP_ID}.png)
  install(DIRECTORY ${PULSMARK_GENERATED_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pulsmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Pulsmark team <team@pulsmark.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "change the clocks of a running PC board in real time")
set(CPACK_PACKAGE_DESCRIPTION
    "Pulsmark finds the chipset, its SMBus host controller and the board's clock\n"
    "generator chip, shows the processor, FSB, memory, AGP and PCI clocks, and\n"
    "writes new FSB and AGP settings into the chip while the system runs. It runs\n"
    "unattended from a parameter file too, and logs the chip's registers.\n"
    "By default it runs on a complete simulated board. On real hardware it needs\n"
    "root and a recognised chipset.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pulsmark.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
