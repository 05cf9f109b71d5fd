# The translation coverage test runs the application against the demo service of tools/fake-service.
target_link_libraries(translation_coverage_test PRIVATE fake_service_demo)
# Four walks through every page, two languages at two widths, each a few hundred views looked at
# in two palettes: a few minutes in the instrumented build, and fifteen or more on a machine given
# twice the work it has cores. Each walk is a part of its own, the wide ones two, so that they run
# side by side, with
# a longer limit, which is Qt Test's own limit on one function too. The other functions run
# together. A walk added to everyPageReadsInTheInterfaceLanguage_data() or a function added to the
# test is named here too (translation_coverage_test:parts fails until it is).
tavrin_add_test_parts(translation_coverage_test
    PART others theRecordNotesOnlyMissesWhileOn theScanFlagsOnlyStrayLatinText
        theScanFlagsOnlyOurOwnLatinDigits profileCompletionReadsInTheInterfaceLanguage
    PART bengali_wide_1 TIMEOUT 1500 "everyPageReadsInTheInterfaceLanguage:bengali, wide, part 1"
    PART bengali_wide_2 TIMEOUT 1500 "everyPageReadsInTheInterfaceLanguage:bengali, wide, part 2"
    PART arabic_wide_1 TIMEOUT 1500 "everyPageReadsInTheInterfaceLanguage:arabic, wide, part 1"
    PART arabic_wide_2 TIMEOUT 1500 "everyPageReadsInTheInterfaceLanguage:arabic, wide, part 2"
    PART bengali_narrow TIMEOUT 1500 "everyPageReadsInTheInterfaceLanguage:bengali, narrow"
    PART arabic_narrow TIMEOUT 1500 "everyPageReadsInTheInterfaceLanguage:arabic, narrow")
