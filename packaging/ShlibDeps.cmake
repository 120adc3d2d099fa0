# Read by cpack before it makes the package: the package's dependencies as dpkg-shlibdeps finds them for the
# shipped binaries. CPack's own dpkg-shlibdeps run would also give the package ldconfig calls, because the
# engine is a shared object under /usr/lib; it is loaded by path and is no library for the linker's cache.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
    file(WRITE "${work}/debian/control" "") # dpkg-shlibdeps runs in a source tree
    execute_process(COMMAND dpkg-shlibdeps -O ${CPACK_TALVERO_SHIPPED_BINARIES}
                    WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE found RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
        message(FATAL_ERROR "dpkg-shlibdeps failed for ${CPACK_TALVERO_SHIPPED_BINARIES}")
    endif()
    string(REGEX REPLACE "^shlibs:Depends=" "" found "${found}")
    string(STRIP "${found}" CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
