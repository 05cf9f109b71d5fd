# The demo service's coherence test runs against the demo service of tools/fake-service.
target_link_libraries(demo_service_test PRIVATE fake_service_demo)
