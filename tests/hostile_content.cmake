# The hostile content test runs the application against the demo service of tools/fake-service.
target_sources(hostile_content_test PRIVATE ${FAKE_SERVICE_DEMO_SOURCES})
target_include_directories(hostile_content_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/fake-service)
file(GLOB HOSTILE_CONTENT_DEMO CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fake-service/demo/*.json)
qt_add_resources(hostile_content_test "demo" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}/tools/fake-service
    FILES ${HOSTILE_CONTENT_DEMO})
