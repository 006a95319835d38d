# What `cmake --install` lays out beside the programs, and the Debian package
# that `cpack -G DEB` makes of it. Included from the top-level CMakeLists.txt.
include(GNUInstallDirs)

set(QM_PACKAGE_MAINTAINER "Quillmask developers <quillmask@example.org>"
    CACHE STRING "The package's maintainer, \"Name <address>\"")
set(QM_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QM_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(QM_VERSION ${PROJECT_VERSION})

# share/quillmask marks an installed program (see platform/data_folder.h); it
# holds the bundled example, its target inside its own folder so that a copy
# of the folder runs anywhere.
# (sed keeps the CR LF line ends, which CMake's file(READ) would drop.)
add_custom_command(OUTPUT ${QM_PACKAGING_OUT}/example.dat
                   COMMAND sed -e 2s,^../build/example-output,output,
                           ${CMAKE_SOURCE_DIR}/examples/example.dat > ${QM_PACKAGING_OUT}/example.dat
                   DEPENDS ${CMAKE_SOURCE_DIR}/examples/example.dat)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/documents
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmask/examples)
install(FILES ${CMAKE_SOURCE_DIR}/examples/names.txt ${QM_PACKAGING_OUT}/example.dat
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmask/examples)

# Manual pages and the changelog, compressed as Debian wants them (-n: no
# name or time stamp, the same bytes on every build).
find_program(QM_GZIP gzip REQUIRED)
set(qm_compressed)
foreach(source man/quillmask.1 man/quillmask-cli.1 changelog)
    get_filename_component(name ${source} NAME)
    configure_file(${QM_PACKAGING_DIR}/${source} ${QM_PACKAGING_OUT}/${name} @ONLY)
    add_custom_command(OUTPUT ${QM_PACKAGING_OUT}/${name}.gz
                       COMMAND ${QM_GZIP} -9nkf ${QM_PACKAGING_OUT}/${name}
                       DEPENDS ${QM_PACKAGING_OUT}/${name} VERBATIM)
    list(APPEND qm_compressed ${QM_PACKAGING_OUT}/${name}.gz)
endforeach()
add_custom_target(quillmask_packaging_files ALL
                  DEPENDS ${qm_compressed} ${QM_PACKAGING_OUT}/example.dat)
install(FILES ${QM_PACKAGING_OUT}/quillmask-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QM_PACKAGING_OUT}/changelog.gz ${QM_PACKAGING_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmask)
install(FILES ${QM_PACKAGING_DIR}/bash-completion/quillmask-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(QM_BUILD_GUI)
    install(FILES ${QM_PACKAGING_OUT}/quillmask.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    configure_file(${QM_PACKAGING_DIR}/io.github.quillmask.metainfo.xml
                   ${QM_PACKAGING_OUT}/io.github.quillmask.metainfo.xml @ONLY)
    install(FILES ${QM_PACKAGING_OUT}/io.github.quillmask.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quillmask_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "copies a file or folder tree with names and other texts replaced
Quillmask makes a transformed copy of a file or of a whole folder tree.
You keep a replacement list (a left text to find, a right text to put in
its place, with one wildcard and a line-break token), mark which
extensions are transformed, and start a run: matching files are rewritten
byte for byte into a mirrored target tree, all other files are copied
unchanged. Its main use is producing anonymised copies of documents.
.
The package holds the desktop program quillmask and quillmask-cli, the
same unattended run for machines without a display.")
include(CPack)

# Builds the package from this build and checks it (packaging/check-package.sh).
if(QM_BUILD_GUI AND NOT QM_SANITIZE)
    add_test(NAME package_deb
             COMMAND ${QM_PACKAGING_DIR}/check-package.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(package_deb PROPERTIES TIMEOUT 300)
endif()
