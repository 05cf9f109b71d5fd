# The application's fonts come from Debian's Noto and Material icon packages: they are copied into
# the build at configure time and compiled into the library as ":/assets/fonts/...", so the
# application looks the same on a machine that has none of them installed.
set(TAVRIN_ICON_FONT
    /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
set(TAVRIN_FONT_SOURCES
    /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
    /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
    /usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf
    /usr/share/fonts/truetype/noto/NotoSansBengali-Bold.ttf
    /usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf
    /usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf
    /usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf
    /usr/share/fonts/truetype/noto/NotoSerif-Bold.ttf
    ${TAVRIN_ICON_FONT})

set(TAVRIN_FONT_DIR ${CMAKE_BINARY_DIR}/generated/fonts)
set(TAVRIN_FONT_FILES)
foreach(source ${TAVRIN_FONT_SOURCES})
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "Missing font ${source}: run scripts/setup (fonts-noto-core, "
            "fonts-material-design-icons-iconfont)")
    endif()
    get_filename_component(name ${source} NAME)
    configure_file(${source} ${TAVRIN_FONT_DIR}/${name} COPYONLY)
    list(APPEND TAVRIN_FONT_FILES ${TAVRIN_FONT_DIR}/${name})
endforeach()

tavrin_add_resources(app fonts "/assets/fonts" ${TAVRIN_FONT_DIR} ${TAVRIN_FONT_FILES})

# The icon font as the platform installs it: a plain TrueType file that the application maps from
# the disk. The platform also lists the same face compressed (WOFF, WOFF2), which the font engine
# would unpack into memory. Only the file that registers the fonts sees it.
# Its own definition leaves the file out of the library's precompiled header, which was made
# without it.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/core/theme.cpp PROPERTIES
    COMPILE_DEFINITIONS "TAVRIN_SYSTEM_ICON_FONT=\"${TAVRIN_ICON_FONT}\""
    SKIP_PRECOMPILE_HEADERS ON)
