# The live text size test runs the application against the demo service of tools/fake-service.
target_link_libraries(live_text_size_test PRIVATE fake_service_demo)
set_tests_properties(live_text_size_test PROPERTIES TIMEOUT 900)
