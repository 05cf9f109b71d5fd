# The hostile content test runs the application against the demo service of tools/fake-service.
target_link_libraries(hostile_content_test PRIVATE fake_service_demo)
# Each walk through every page and panel takes a few minutes in the instrumented build (every
# written text of the feed holds a word longer than any line), and many on a machine given more
# work than it has cores: each walk is a part of its own, so that they run side by side, with the
# longer limit of the other whole-page walks. The other functions run together; the profile save
# among them waits for the hostile feed to be laid out. A walk added to
# pagesAndPanelsShowOthersWordsAsText_data() or a function added to the test is named here too
# (hostile_content_test:parts fails until it is).
tavrin_add_test_parts(hostile_content_test
    PART others TIMEOUT 600 badHijriNumbersShowTheCalculatedDate badSalahCountsShowNoCount
        buttonTextKeepsEveryAmpersand aStoredTitleSentBackAsItCameIsReadBackTheSame
    PART english_wide TIMEOUT 900 "pagesAndPanelsShowOthersWordsAsText:english, wide"
    PART arabic_narrow TIMEOUT 900 "pagesAndPanelsShowOthersWordsAsText:arabic, narrow"
    PART bengali_wide TIMEOUT 900 "pagesAndPanelsShowOthersWordsAsText:bengali, wide"
    PART counts_english_wide TIMEOUT 900 "pagesAndPanelsShowOthersWordsAsText:counts, english, wide"
    PART counts_bengali_narrow TIMEOUT 900
        "pagesAndPanelsShowOthersWordsAsText:counts, bengali, narrow")
