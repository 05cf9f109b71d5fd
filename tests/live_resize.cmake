# The live resize test runs the application against the demo service of tools/fake-service.
target_link_libraries(live_resize_test PRIVATE fake_service_demo)
# Each walk lays every view it comes to out five times over, at three widths and two text sizes:
# it runs in parts side by side, each with the longer limit of the other whole-page walks. A row
# added to everyViewTakesALiveChangeOfWidthAndTextSize_data() is named here too
# (live_resize_test:parts fails until it is).
set(live_resize_parts PART salah theSalahPageNarrowsInThePhoneTheme)
foreach(language en ar)
    foreach(width 1280 600)
        # The desktop's walk passes more views.
        if(width EQUAL 1280)
            set(parts 1 2 3 4)
        else()
            set(parts 1 2)
        endif()
        foreach(part IN LISTS parts)
            list(APPEND live_resize_parts PART ${language}_${width}_${part} TIMEOUT 1500
                "everyViewTakesALiveChangeOfWidthAndTextSize:${language}, from ${width}, part ${part}")
        endforeach()
    endforeach()
endforeach()
tavrin_add_test_parts(live_resize_test ${live_resize_parts})
