# The service's public web site (post permalinks, public picture links): an HTTPS origin without a
# path, fixed at build time like the service origin. Only the file that reads it sees it, so a new
# value rebuilds one file.
set(TAVRIN_WEB_ORIGIN "https://tavrin.app" CACHE STRING "HTTPS origin of the public Tavrin web site")
if(NOT TAVRIN_WEB_ORIGIN MATCHES "^https://[^/?#]+$")
    message(FATAL_ERROR "TAVRIN_WEB_ORIGIN must be an HTTPS origin without a path, not '${TAVRIN_WEB_ORIGIN}'")
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/core/web_origin.cpp PROPERTIES
    COMPILE_DEFINITIONS "TAVRIN_WEB_ORIGIN=\"${TAVRIN_WEB_ORIGIN}\"")
