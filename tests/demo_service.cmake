# The demo service's coherence test runs against the demo service of tools/fake-service.
target_sources(demo_service_test PRIVATE ${FAKE_SERVICE_DEMO_SOURCES})
target_include_directories(demo_service_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/fake-service)
file(GLOB DEMO_SERVICE_DEMO CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fake-service/demo/*.json)
qt_add_resources(demo_service_test "demo" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}/tools/fake-service
    FILES ${DEMO_SERVICE_DEMO})
