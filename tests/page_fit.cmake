# The page fit test runs the application against the demo service of tools/fake-service.
target_link_libraries(page_fit_test PRIVATE fake_service_demo)
# Each walk through every page and panel, in one language at one width and text size, is dealt
# out in parts (three for the desktop's, two for the phone's), each a CTest entry of its own, so
# that they run side by side. A part opens every view the walk passes through, so it takes one to
# three minutes in the instrumented build, and many on a machine given more work than it has
# cores: its limit is a longer one, which is Qt Test's own limit on one function too. The check's own cases run together. A walk added to
# everyPageFitsItsWindow_data() is named here too (page_fit_test:parts fails until it is).
set(page_fit_parts PART checker theCheckFindsWhatDoesNotFit)
foreach(language en bn ar)
    foreach(width 600 700)
        # The desktop's walk passes more views than the phone's, each holding more.
        if(width EQUAL 700)
            set(limit 1500)
            set(parts 1 2 3)
        else()
            set(limit 900)
            set(parts 1 2)
        endif()
        foreach(size 1 1.5 2)
            foreach(part IN LISTS parts)
                list(APPEND page_fit_parts PART ${language}_${width}_${size}_${part} TIMEOUT ${limit}
                    "everyPageFitsItsWindow:${language}, ${width}, size ${size}, part ${part}")
            endforeach()
        endforeach()
    endforeach()
endforeach()
# The phone's walk at the least width the window takes at a text size, where that is below 600.
foreach(language en bn ar)
    foreach(least 360_1 540_1.5)
        foreach(part 1 2)
            string(REPLACE "_" ";" least_parts ${least})
            list(GET least_parts 0 width)
            list(GET least_parts 1 size)
            list(APPEND page_fit_parts PART ${language}_${least}_${part} TIMEOUT 900
                "everyPageFitsItsWindow:${language}, ${width}, size ${size}, part ${part}")
        endforeach()
    endforeach()
endforeach()
list(APPEND page_fit_parts PART least theWindowTakesNoWidthLeftUnwalked)
tavrin_add_test_parts(page_fit_test ${page_fit_parts})
