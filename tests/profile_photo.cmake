# The profile photo test also runs the editor against the demo service of tools/fake-service.
target_sources(profile_photo_test PRIVATE ${FAKE_SERVICE_DEMO_SOURCES})
target_include_directories(profile_photo_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/fake-service)
file(GLOB PROFILE_PHOTO_DEMO CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fake-service/demo/*.json)
qt_add_resources(profile_photo_test "demo" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}/tools/fake-service
    FILES ${PROFILE_PHOTO_DEMO})
