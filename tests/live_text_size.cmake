# The live text size test runs the application against the demo service of tools/fake-service.
target_link_libraries(live_text_size_test PRIVATE fake_service_demo)
# Each row of the whole-window comparison starts the application twice and measures every page and
# panel; on a machine given twice the work it has cores the rows together take longer than Qt
# Test's default limit on one function, so the limit is CTest's.
set_tests_properties(live_text_size_test PROPERTIES TIMEOUT 1500
    ENVIRONMENT "${TAVRIN_TEST_ENV};QTEST_FUNCTION_TIMEOUT=1500000")
