# The service's public web site (post permalinks, public picture links): an HTTPS origin without a
# path, fixed at build time like the service origin.
set(TAVRIN_WEB_ORIGIN "https://tavrin.app" CACHE STRING "HTTPS origin of the public Tavrin web site")
if(NOT TAVRIN_WEB_ORIGIN MATCHES "^https://[^/?#]+$")
    message(FATAL_ERROR "TAVRIN_WEB_ORIGIN must be an HTTPS origin without a path, not '${TAVRIN_WEB_ORIGIN}'")
endif()
target_compile_definitions(app PRIVATE TAVRIN_WEB_ORIGIN="${TAVRIN_WEB_ORIGIN}")
