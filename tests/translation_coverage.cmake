# The translation coverage test runs the application against the demo service of tools/fake-service.
target_link_libraries(translation_coverage_test PRIVATE fake_service_demo)
# Four walks through every page, each a few hundred views.
set_tests_properties(translation_coverage_test PROPERTIES TIMEOUT 900)
