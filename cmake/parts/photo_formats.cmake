# OpenEXR pictures are read through the distribution's OpenEXR library. Only its reader sees the
# library's headers (each package keeps them in a folder of its own): every other source compiles
# as it did without it.
find_package(OpenEXR 3 REQUIRED)
target_link_libraries(app PRIVATE $<LINK_ONLY:OpenEXR::OpenEXR>)
find_path(TAVRIN_OPENEXR_HEADERS ImfRgbaFile.h PATH_SUFFIXES OpenEXR REQUIRED)
find_path(TAVRIN_IMATH_HEADERS ImathBox.h PATH_SUFFIXES Imath REQUIRED)
set(TAVRIN_OPENEXR_INCLUDES ${TAVRIN_OPENEXR_HEADERS} ${TAVRIN_IMATH_HEADERS})
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/core/photo_exr.cpp PROPERTIES
    INCLUDE_DIRECTORIES "${TAVRIN_OPENEXR_INCLUDES}" SKIP_PRECOMPILE_HEADERS ON)
