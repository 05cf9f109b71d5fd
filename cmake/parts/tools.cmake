# Programs for developers:
#   make_artwork   draws the splash, brand and dua artwork pictures committed under assets/images/;
#                  built on request (cmake --build build --target make_artwork)
#   make_demo_pictures  draws the demo account's avatar and cover that the stand-in service serves
#                  (committed under tools/fake-service/demo/); built on request
#   fake-service   the tests' stand-in service as a program with demo replies (see README); built
#                  with the tests, since it is made of their support code
#   fake-settings-portal  the desktop's settings portal with a text size of one's choosing, for
#                  trying the application at larger text; built on request
#   page_pictures  a picture of every page against the demo service, at a fixed moment, and
#   compare_pictures  the pictures of two trees compared (scripts/pictures, see README); built
#                  with the tests, since the first walks the pages as the translation check does
add_executable(make_artwork EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/make_artwork.cpp)
target_link_libraries(make_artwork PRIVATE Qt6::Gui)
set_target_properties(make_artwork PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_executable(make_demo_pictures EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/make_demo_pictures.cpp)
target_link_libraries(make_demo_pictures PRIVATE Qt6::Gui)
set_target_properties(make_demo_pictures PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
if(NOT WIN32)
    add_executable(fake-settings-portal EXCLUDE_FROM_ALL
        ${CMAKE_SOURCE_DIR}/tools/fake_settings_portal.cpp)
    target_link_libraries(fake-settings-portal PRIVATE Qt6::DBus)
    set_target_properties(fake-settings-portal PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endif()

# The demo replies, one pair of files an area, with their canned content, compiled once for the
# stand-in service program and for the tests that run the application against them.
file(GLOB FAKE_SERVICE_DEMO_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_*.cpp ${CMAKE_SOURCE_DIR}/tools/fake-service/demo_*.h)

if(TAVRIN_BUILD_TESTS)
    # test_support is defined under tests/, which the top level adds after these parts.
    add_library(fake_service_demo OBJECT ${FAKE_SERVICE_DEMO_SOURCES})
    file(GLOB FAKE_SERVICE_DEMO CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/tools/fake-service/demo/*.json)
    qt_add_resources(fake_service_demo "demo" PREFIX "/"
        BASE ${CMAKE_SOURCE_DIR}/tools/fake-service FILES ${FAKE_SERVICE_DEMO})
    target_include_directories(fake_service_demo PUBLIC ${CMAKE_SOURCE_DIR}/tools/fake-service)
    target_link_libraries(fake_service_demo PUBLIC test_support)

    add_executable(fake-service ${CMAKE_SOURCE_DIR}/tools/fake-service/main.cpp)
    target_link_libraries(fake-service PRIVATE fake_service_demo)
    set_target_properties(fake-service PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

    add_executable(page_pictures ${CMAKE_SOURCE_DIR}/tools/page_pictures.cpp)
    target_link_libraries(page_pictures PRIVATE fake_service_demo)
    add_executable(compare_pictures ${CMAKE_SOURCE_DIR}/tools/compare_pictures.cpp)
    target_link_libraries(compare_pictures PRIVATE Qt6::Gui)
    set_target_properties(page_pictures compare_pictures PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endif()
