# The translation coverage test runs the application against the demo service of tools/fake-service.
target_link_libraries(translation_coverage_test PRIVATE fake_service_demo)
# Four walks through every page, two languages at two widths, each a few hundred views looked at
# in two palettes: a few minutes in the instrumented build, and fifteen or more on a machine given
# twice the work it has cores. Each walk is a CTest entry of its own, so that they run side by side, and Qt Test's own
# limit on one function is CTest's. The other functions run together. A walk added to
# everyPageReadsInTheInterfaceLanguage_data() or a function added to the test is named here too;
# a name here that the test lacks fails.
add_test(NAME translation_coverage_test COMMAND translation_coverage_test
    theRecordNotesOnlyMissesWhileOn theScanFlagsOnlyStrayLatinText theScanFlagsOnlyOurOwnLatinDigits
    profileCompletionReadsInTheInterfaceLanguage)
set_tests_properties(translation_coverage_test PROPERTIES
    ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 300)
foreach(walk "bengali, wide" "arabic, wide" "bengali, narrow" "arabic, narrow")
    string(REPLACE ", " "_" part "${walk}")
    add_test(NAME translation_coverage_test:${part} COMMAND translation_coverage_test
        "everyPageReadsInTheInterfaceLanguage:${walk}")
    set_tests_properties(translation_coverage_test:${part} PROPERTIES
        ENVIRONMENT "${TAVRIN_TEST_ENV};QTEST_FUNCTION_TIMEOUT=1500000" TIMEOUT 1500)
endforeach()
