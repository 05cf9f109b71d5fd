# The page fit test runs the application against the demo service of tools/fake-service.
target_link_libraries(page_fit_test PRIVATE fake_service_demo)
# Each walk through every page and panel, in one language at one width and text size, is dealt
# out in four parts, each a CTest entry of its own, so that they run side by side. A part opens
# every view the walk passes through, so it takes a minute or more in the instrumented build on a
# busy machine, and several on one given more work than it has cores: the limit on one function
# is CTest's. The check's own cases run together. A walk added to everyPageFitsItsWindow_data() is
# named here too; a name here that the test lacks fails.
add_test(NAME page_fit_test COMMAND page_fit_test theCheckFindsWhatDoesNotFit)
set_tests_properties(page_fit_test PROPERTIES ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 300)
foreach(language en bn ar)
    foreach(width 600 700)
        foreach(size 1 1.5 2)
            foreach(part 1 2 3 4)
                set(walk "${language}, ${width}, size ${size}, part ${part}")
                add_test(NAME page_fit_test:${language}_${width}_${size}_${part}
                    COMMAND page_fit_test "everyPageFitsItsWindow:${walk}")
                set_tests_properties(page_fit_test:${language}_${width}_${size}_${part}
                    PROPERTIES ENVIRONMENT "${TAVRIN_TEST_ENV};QTEST_FUNCTION_TIMEOUT=900000"
                    TIMEOUT 900)
            endforeach()
        endforeach()
    endforeach()
endforeach()
