# The keyring-sealed store needs a desktop keyring: its test runs inside a throw-away session bus
# and keyring (support/with-keyring.sh), and once more with no bus at all to see it fail.
add_executable(keyring_store_test ${CMAKE_CURRENT_SOURCE_DIR}/keyring_store.cpp)
target_link_libraries(keyring_store_test PRIVATE test_support)

add_test(NAME keyring_store_test
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with-keyring.sh $<TARGET_FILE:keyring_store_test>)
set_tests_properties(keyring_store_test PROPERTIES ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 300)

add_test(NAME keyring_store_unavailable_test
    COMMAND keyring_store_test failsWithoutAKeyring)
set_tests_properties(keyring_store_unavailable_test PROPERTIES
    ENVIRONMENT "${TAVRIN_TEST_ENV};TAVRIN_NO_KEYRING=1;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"
    TIMEOUT 300)

# Copies of one program racing on one store inside the same throw-away keyring.
add_executable(store_race_test ${CMAKE_CURRENT_SOURCE_DIR}/store_race.cpp)
target_link_libraries(store_race_test PRIVATE test_support)
add_test(NAME store_race_test
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with-keyring.sh $<TARGET_FILE:store_race_test>)
set_tests_properties(store_race_test PROPERTIES ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 300)
