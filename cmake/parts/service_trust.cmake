# A build aimed at a local stand-in of the service (tools/fake-service) names the stand-in's
# certificate file here; the application then trusts it beside the system's certificates. Release
# builds leave it empty and trust the system's certificates alone. See CMakePresets.json.
set(TAVRIN_SERVICE_CA_FILE "" CACHE FILEPATH
    "PEM certificate the application trusts for the service origin (local stand-ins only)")
if(TAVRIN_SERVICE_CA_FILE)
    message(STATUS "Trusting ${TAVRIN_SERVICE_CA_FILE} for ${TAVRIN_SERVICE_ORIGIN}")
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/main.cpp PROPERTIES
        COMPILE_DEFINITIONS "TAVRIN_SERVICE_CA_FILE=\"${TAVRIN_SERVICE_CA_FILE}\"")
endif()
