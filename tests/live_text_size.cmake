# The live text size test runs the application against the demo service of tools/fake-service.
target_link_libraries(live_text_size_test PRIVATE fake_service_demo)
# Each row of the whole-window comparison starts the application twice and measures every page and
# panel: the rows together take many minutes on a machine given more work than it has cores. Each
# row is a part of its own, so that they run side by side, with a longer limit (Qt Test's own limit
# on one function too); the other functions run together. A row added to
# aChangedTextSizeLooksAsAStartAtIt_data() or a function added to the test is named here too
# (live_text_size_test:parts fails until it is).
set(whole_window aChangedTextSizeLooksAsAStartAtIt)
tavrin_add_test_parts(live_text_size_test
    PART others aMixedScriptLineFollowsAChangedTextSize aCitationFollowsAChangedTextSize
    PART protection_english "protectionModesFollowAChangedTextSize:english"
    PART protection_arabic "protectionModesFollowAChangedTextSize:arabic"
    PART protection_bengali "protectionModesFollowAChangedTextSize:bengali"
    PART english_wide TIMEOUT 1500 "${whole_window}:english, wide, there and back"
    PART english_narrow_double TIMEOUT 1500 "${whole_window}:english, narrow, to double"
    PART english_wide_normal TIMEOUT 1500 "${whole_window}:english, wide, double to normal"
    PART bengali_wide TIMEOUT 1500 "${whole_window}:bengali, wide, to one and a half"
    PART bengali_narrow TIMEOUT 1500 "${whole_window}:bengali, narrow, double to normal"
    PART arabic_wide_double TIMEOUT 1500 "${whole_window}:arabic, wide, to double"
    PART arabic_wide_normal TIMEOUT 1500 "${whole_window}:arabic, wide, double to normal"
    PART arabic_narrow_normal TIMEOUT 1500 "${whole_window}:arabic, narrow, double to normal"
    PART arabic_narrow_larger TIMEOUT 1500 "${whole_window}:arabic, narrow, to one and a half")
