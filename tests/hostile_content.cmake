# The hostile content test runs the application against the demo service of tools/fake-service.
target_link_libraries(hostile_content_test PRIVATE fake_service_demo)
# Each walk through every page and panel takes most of a minute in the instrumented build, and
# several on a machine given more work than it has cores. Each walk is a part of its own, so that
# they run side by side; the other functions run together. A walk added to
# pagesAndPanelsShowOthersWordsAsText_data() or a function added to the test is named here too
# (hostile_content_test:parts fails until it is).
tavrin_add_test_parts(hostile_content_test
    PART others badHijriNumbersShowTheCalculatedDate badSalahCountsShowNoCount
        buttonTextKeepsEveryAmpersand aStoredTitleSentBackAsItCameIsReadBackTheSame
    PART english_wide "pagesAndPanelsShowOthersWordsAsText:english, wide"
    PART arabic_narrow "pagesAndPanelsShowOthersWordsAsText:arabic, narrow"
    PART bengali_wide "pagesAndPanelsShowOthersWordsAsText:bengali, wide"
    PART counts_english_wide "pagesAndPanelsShowOthersWordsAsText:counts, english, wide"
    PART counts_bengali_narrow "pagesAndPanelsShowOthersWordsAsText:counts, bengali, narrow")
