# The profile photo test also runs the editor against the demo service of tools/fake-service.
target_sources(profile_photo_test PRIVATE
    ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_service.cpp
    ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_worship.cpp
    ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_feed.cpp
    ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_feed.h
    ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_salah.cpp
    ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_salah_forms.cpp
    ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_salah_forms.h
    ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_service.h)
target_include_directories(profile_photo_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/fake-service)
file(GLOB PROFILE_PHOTO_DEMO CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fake-service/demo/*.json)
qt_add_resources(profile_photo_test "demo" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}/tools/fake-service
    FILES ${PROFILE_PHOTO_DEMO})
