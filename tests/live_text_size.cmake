# The live text size test runs the application against the demo service of tools/fake-service.
target_link_libraries(live_text_size_test PRIVATE fake_service_demo)
# Each row of the whole-window comparison starts the application twice and measures every page and
# panel: about a minute in the instrumented build, several on a machine given twice the work it has
# cores. Each row is a CTest entry of its own, so that they run side by side and Qt Test's limit on
# one function holds for one row. A row added to aChangedTextSizeLooksAsAStartAtIt_data() is
# named here too; a name here that the test lacks fails.
add_test(NAME live_text_size_test COMMAND live_text_size_test
    aMixedScriptLineFollowsAChangedTextSize aCitationFollowsAChangedTextSize)
set_tests_properties(live_text_size_test PROPERTIES ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 900)
foreach(row "english, wide, there and back" "english, narrow, to double"
        "english, wide, double to normal" "bengali, wide, to one and a half"
        "bengali, narrow, double to normal" "arabic, wide, to double"
        "arabic, wide, double to normal" "arabic, narrow, double to normal"
        "arabic, narrow, to one and a half")
    string(REPLACE ", " "_" part "${row}")
    string(REPLACE " " "_" part "${part}")
    add_test(NAME live_text_size_test:${part} COMMAND live_text_size_test
        "aChangedTextSizeLooksAsAStartAtIt:${row}")
    set_tests_properties(live_text_size_test:${part} PROPERTIES
        ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 900)
endforeach()
