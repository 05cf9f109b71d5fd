# Tests of the host program's behaviour link its library besides the application's.
foreach(test windows_protection_test host_platform_test linux_notifications_test host_start_test)
    if(TARGET ${test})
        target_link_libraries(${test} PRIVATE tavrin_host)
    endif()
endforeach()
