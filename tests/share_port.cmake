# The share port talks to the desktop portal: its test runs inside a throw-away session bus with a
# stand-in portal, and once more with no bus at all to see sharing reported unavailable.
add_executable(share_port_test ${CMAKE_CURRENT_SOURCE_DIR}/share_port.cpp)
target_link_libraries(share_port_test PRIVATE test_support)

add_test(NAME share_port_test COMMAND dbus-run-session -- $<TARGET_FILE:share_port_test>)
set_tests_properties(share_port_test PROPERTIES ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 300)

add_test(NAME share_port_unavailable_test COMMAND share_port_test noPortalMeansUnavailable)
set_tests_properties(share_port_unavailable_test PROPERTIES
    ENVIRONMENT "${TAVRIN_TEST_ENV};TAVRIN_NO_PORTAL=1;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"
    TIMEOUT 300)
