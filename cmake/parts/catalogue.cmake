# The message catalogue: readable JSON sources compiled into a constant C++ table of the app.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB CATALOGUE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/core/data/catalogue/*.json)
set(CATALOGUE_TABLE ${CMAKE_BINARY_DIR}/generated/feed_copy_table.cpp)

add_custom_command(
    OUTPUT ${CATALOGUE_TABLE}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_catalogue.py
        --output ${CATALOGUE_TABLE} ${CATALOGUE_SOURCES}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_catalogue.py ${CATALOGUE_SOURCES}
    COMMENT "Compiling the message catalogue"
    VERBATIM)
target_sources(app PRIVATE ${CATALOGUE_TABLE})
