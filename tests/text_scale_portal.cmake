# The desktop's text size on Linux: its test runs inside a throw-away session bus with a stand-in
# settings portal.
if(NOT WIN32)
    add_executable(text_scale_portal_test ${CMAKE_CURRENT_SOURCE_DIR}/text_scale_portal.cpp)
    target_link_libraries(text_scale_portal_test PRIVATE test_support tavrin_host)
    add_test(NAME text_scale_portal_test
        COMMAND dbus-run-session -- $<TARGET_FILE:text_scale_portal_test>)
    set_tests_properties(text_scale_portal_test PROPERTIES ENVIRONMENT "${TAVRIN_TEST_ENV}"
        TIMEOUT 300)
endif()
