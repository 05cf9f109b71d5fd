# The demo composer test runs against the demo service of tools/fake-service.
target_sources(demo_compose_test PRIVATE ${FAKE_SERVICE_DEMO_SOURCES})
target_include_directories(demo_compose_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/fake-service)
file(GLOB DEMO_COMPOSE_DEMO CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fake-service/demo/*.json)
qt_add_resources(demo_compose_test "demo" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}/tools/fake-service
    FILES ${DEMO_COMPOSE_DEMO})
