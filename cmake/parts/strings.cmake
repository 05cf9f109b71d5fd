# The interface translation tables are compiled into the app library from their JSON sources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB TAVRIN_STRING_CHUNKS CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/core/data/strings/table*.json
    ${CMAKE_SOURCE_DIR}/src/core/data/strings/project-*.json)
set(TAVRIN_STRINGS_CPP ${CMAKE_BINARY_DIR}/generated/core/strings_data.cpp)

add_custom_command(
    OUTPUT ${TAVRIN_STRINGS_CPP}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_strings.py
        --out ${TAVRIN_STRINGS_CPP} ${TAVRIN_STRING_CHUNKS}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_strings.py ${TAVRIN_STRING_CHUNKS}
    COMMENT "Compiling the translation tables"
    VERBATIM)
target_sources(app PRIVATE ${TAVRIN_STRINGS_CPP})
