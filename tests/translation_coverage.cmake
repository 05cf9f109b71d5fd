# The translation coverage test runs the application against the demo service of tools/fake-service.
target_sources(translation_coverage_test PRIVATE ${FAKE_SERVICE_DEMO_SOURCES})
target_include_directories(translation_coverage_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/fake-service)
file(GLOB TRANSLATION_COVERAGE_DEMO CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fake-service/demo/*.json)
qt_add_resources(translation_coverage_test "demo" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}/tools/fake-service
    FILES ${TRANSLATION_COVERAGE_DEMO})
# Four walks through every page, each a few hundred views.
set_tests_properties(translation_coverage_test PROPERTIES TIMEOUT 900)
