# tavrin_add_resources(TARGET NAME PREFIX BASE FILE...): the files compiled into the target as Qt
# resources under PREFIX, each named by its path relative to BASE. rcc writes the data straight
# into an object file in two passes: as a generated C++ array, the megabytes of fonts and pictures
# took the compiler minutes to parse, longer than any other source of the build.
function(tavrin_add_resources target name prefix base)
    set(text "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"${prefix}\">\n")
    foreach(file ${ARGN})
        file(RELATIVE_PATH alias ${base} ${file})
        string(APPEND text "    <file alias=\"${alias}\">${file}</file>\n")
    endforeach()
    string(APPEND text "</qresource>\n</RCC>\n")
    # Written only when the list changes, so an unchanged configure rebuilds nothing.
    set(qrc ${CMAKE_CURRENT_BINARY_DIR}/resources/${name}.qrc)
    file(CONFIGURE OUTPUT ${qrc} CONTENT "${text}")
    qt_add_big_resources(objects ${qrc})
    # The first pass compiles a stub that becomes part of the target: position-independent like
    # the rest of a shared library.
    set_target_properties(rcc_object_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_sources(${target} PRIVATE ${objects})
endfunction()
