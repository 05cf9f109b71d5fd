# The hostile content test runs the application against the demo service of tools/fake-service.
target_link_libraries(hostile_content_test PRIVATE fake_service_demo)
# Each walk through every page and panel takes most of a minute in the instrumented build, and
# several on a machine given more work than it has cores. Each walk is a CTest entry of its own,
# so that they run side by side; the other functions run together. A walk added to
# pagesAndPanelsShowOthersWordsAsText_data() or a function added to the test is named here too; a
# name here that the test lacks fails.
add_test(NAME hostile_content_test COMMAND hostile_content_test
    badHijriNumbersShowTheCalculatedDate badSalahCountsShowNoCount buttonTextKeepsEveryAmpersand)
set_tests_properties(hostile_content_test PROPERTIES ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 300)
foreach(walk "english, wide" "arabic, narrow" "bengali, wide" "counts, english, wide"
        "counts, bengali, narrow")
    string(REPLACE ", " "_" part "${walk}")
    add_test(NAME hostile_content_test:${part} COMMAND hostile_content_test
        "pagesAndPanelsShowOthersWordsAsText:${walk}")
    set_tests_properties(hostile_content_test:${part} PROPERTIES
        ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 300)
endforeach()
