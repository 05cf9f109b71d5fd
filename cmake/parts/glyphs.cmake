# The icon font's glyph names are compiled into the app library from the code-point map of the
# same package the font is copied from.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TAVRIN_GLYPH_NAMES
    /usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss)
if(NOT EXISTS ${TAVRIN_GLYPH_NAMES})
    message(FATAL_ERROR "Missing ${TAVRIN_GLYPH_NAMES}: run scripts/setup "
        "(fonts-material-design-icons-iconfont)")
endif()
set(TAVRIN_GLYPHS_CPP ${CMAKE_BINARY_DIR}/generated/widgets/glyph_table.cpp)

add_custom_command(
    OUTPUT ${TAVRIN_GLYPHS_CPP}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_glyphs.py
        --out ${TAVRIN_GLYPHS_CPP} ${TAVRIN_GLYPH_NAMES}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_glyphs.py ${TAVRIN_GLYPH_NAMES}
    COMMENT "Compiling the icon font's glyph names"
    VERBATIM)
target_sources(app PRIVATE ${TAVRIN_GLYPHS_CPP})
