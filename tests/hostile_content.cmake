# The hostile content test runs the application against the demo service of tools/fake-service.
target_link_libraries(hostile_content_test PRIVATE fake_service_demo)
