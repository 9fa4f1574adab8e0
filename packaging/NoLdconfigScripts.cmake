# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS): takes the postinst and postrm
# that only call ldconfig out of each package that has them, since the library package's trigger runs
# ldconfig instead; the package is put together again by dpkg-deb, owned by root as cpack makes it.
foreach(Package IN LISTS CPACK_PACKAGE_FILES)
    set(Tree ${CPACK_TOPLEVEL_DIRECTORY}/unpacked)
    file(REMOVE_RECURSE ${Tree})
    execute_process(COMMAND dpkg-deb -R ${Package} ${Tree} COMMAND_ERROR_IS_FATAL ANY)
    if(EXISTS ${Tree}/DEBIAN/postinst OR EXISTS ${Tree}/DEBIAN/postrm)
        file(REMOVE ${Tree}/DEBIAN/postinst ${Tree}/DEBIAN/postrm)
        execute_process(COMMAND dpkg-deb --root-owner-group -b ${Tree} ${Package} OUTPUT_QUIET
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE ${Tree})
endforeach()
