# How the program's layers are built. Every layer is a static library built from its own folder. Its sources
# find each other through a PRIVATE include folder; the outside sees only the headers the layer names as
# public, through a folder of forwarding headers in the build tree. A layer sees another layer's headers only
# by linking it, so an include of a layer above (or of a layer's private header) does not compile.

# talvero_layer(<target> SOURCES <file>... PUBLIC_HEADERS <file>... [LINKS <target>...])
function(talvero_layer target)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_HEADERS;LINKS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES} ${ARG_PUBLIC_HEADERS})
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})

    set(exported "${CMAKE_BINARY_DIR}/include/${target}")
    foreach(header IN LISTS ARG_PUBLIC_HEADERS)
        cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE source)
        cmake_path(GET header FILENAME name)
        # Written only when it changes, so that configuring again rebuilds nothing.
        file(CONFIGURE OUTPUT "${exported}/${name}" CONTENT "#include \"${source}\"\n")
    endforeach()
    target_include_directories(${target} INTERFACE "${exported}")
endfunction()
