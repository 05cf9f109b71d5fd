# The Win32 layer's test program under Wine on a virtual display, in a Wine prefix inside the build
# folder. Where mingw-w64, Wine or xvfb-run is missing, the test is skipped and says why.
find_program(TAVRIN_WINE wine)
find_program(TAVRIN_XVFB_RUN xvfb-run)

set(win32_skip_reason "")
if(WIN32)
    set(win32_skip_reason "")
elseif(TAVRIN_WIN32_MISSING)
    set(win32_skip_reason "${TAVRIN_WIN32_MISSING}")
elseif(NOT TAVRIN_WINE)
    set(win32_skip_reason "wine is not installed")
elseif(NOT TAVRIN_XVFB_RUN)
    set(win32_skip_reason "xvfb-run is not installed")
endif()

if(WIN32)
    # On Windows the program would run natively; this build does not cross-compile it.
elseif(win32_skip_reason)
    add_test(NAME win32_layer
        COMMAND sh -c "echo 'SKIPPED: Win32 layer not tested under Wine: ${win32_skip_reason}'; exit 77")
    set_tests_properties(win32_layer PROPERTIES SKIP_RETURN_CODE 77)
else()
    add_test(NAME win32_layer
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_under_wine.sh
            ${CMAKE_BINARY_DIR}/wine-prefix ${TAVRIN_WIN32_TEST_PROGRAM})
    # A font file to install while the program runs, through Wine's drive of the whole file system.
    set_tests_properties(win32_layer PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_prefix
        ENVIRONMENT "TAVRIN_TEST_FONT=Z:${TAVRIN_FONT_DIR}/NotoSerif-Regular.ttf")
endif()
