# The ThreadSanitizer build (TAVRIN_SANITIZERS=thread, scripts/test's build-tsan/): only the code
# that runs on more than one thread, the DNS filter's serving loop and the protection's decision
# that it calls (the category catalogue, the domain tables, the policy), built as a small `app`,
# and the tests that drive it from several threads. The whole application is not built here: the
# address,undefined build runs everything else. The protection controller (whose decision
# snapshot the filter's thread reads) is not in it: its tests drive it through a signed-in
# account controller, which reaches the service client and with it the whole application, a
# second full build that CI's time does not allow. Nor is the sealed store, whose lock is waited
# for on a pool thread: its test needs the desktop keyring, whose client (libsecret over GLib's
# D-Bus thread and GObject's own recursive mutexes) is not instrumented and is reported at every
# hand-off; leaving all of GLib out of the checks would hide more than the store shows.
set(THREADED_SOURCES
    src/core/clock.cpp src/core/errors.cpp src/core/instant.cpp src/core/json.cpp
    src/core/zone_db.cpp
    src/core/protection/catalogue.cpp src/core/protection/dns.cpp
    src/core/protection/dns_filter.cpp src/core/protection/dns_filter_loop.cpp
    src/core/protection/dns_socket_linux.cpp src/core/protection/domains.cpp
    src/core/protection/duration_lock.cpp src/core/protection/policy.cpp
    src/core/protection/prayer_lock.cpp)
list(TRANSFORM THREADED_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
add_library(app STATIC ${THREADED_SOURCES})
target_include_directories(app PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(app PRIVATE QT_NO_KEYWORDS)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/core/protection/domains.cpp
    PROPERTIES COMPILE_DEFINITIONS "TAVRIN_SERVICE_ORIGIN=\"${TAVRIN_SERVICE_ORIGIN}\"")
target_link_libraries(app PUBLIC Qt6::Core Qt6::Network nlohmann_json::nlohmann_json
    ICU::uc ICU::i18n ICU::data)
include(${CMAKE_SOURCE_DIR}/cmake/parts/protection.cmake)

find_package(Qt6 REQUIRED COMPONENTS Test)
enable_testing()
set(THREADED_TESTS dns_filter_test protection_catalogue_test protection_decision_test
    host_decision_fixture_test)
foreach(test ${THREADED_TESTS})
    add_executable(${test} ${CMAKE_SOURCE_DIR}/tests/${test}.cpp)
    target_include_directories(${test} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${test} PRIVATE
        TAVRIN_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
    target_link_libraries(${test} PRIVATE app Qt6::Test)
    add_test(NAME ${test} COMMAND ${test})
    set_tests_properties(${test} PROPERTIES TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${TAVRIN_SANITIZER_ENV}")
endforeach()
target_sources(host_decision_fixture_test PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/support/recorded_answers.cpp)

get_target_property(TAVRIN_REAL_MOC Qt6::moc IMPORTED_LOCATION)
configure_file(${CMAKE_SOURCE_DIR}/tools/moc.sh.in ${CMAKE_BINARY_DIR}/tools/moc.sh
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE @ONLY)
foreach(target app ${THREADED_TESTS})
    set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/tools/moc.sh)
endforeach()
