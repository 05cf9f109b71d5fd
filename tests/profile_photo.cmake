# The profile photo test also runs the editor against the demo service of tools/fake-service.
target_link_libraries(profile_photo_test PRIVATE fake_service_demo)
