# The demo composer test runs against the demo service of tools/fake-service.
target_link_libraries(demo_compose_test PRIVATE fake_service_demo)
