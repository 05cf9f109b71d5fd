# The DNS filter on Winsock: tests/windows/dns_filter cross-compiled with mingw-w64 and run under
# Wine through the Win32 layer's runner, in the same Wine prefix (one test at a time uses it).
# Skipped, saying why, where mingw-w64, Wine or xvfb-run is missing.
find_program(TAVRIN_WINE wine)
find_program(TAVRIN_XVFB_RUN xvfb-run)
set(dns_windows_skip_reason "")
if(TAVRIN_WIN32_MISSING)
    set(dns_windows_skip_reason "${TAVRIN_WIN32_MISSING}")
elseif(NOT TAVRIN_WINE)
    set(dns_windows_skip_reason "wine is not installed")
elseif(NOT TAVRIN_XVFB_RUN)
    set(dns_windows_skip_reason "xvfb-run is not installed")
endif()

if(WIN32)
    # A Windows build would run the program natively; this build does not cross-compile it.
elseif(dns_windows_skip_reason)
    add_test(NAME dns_filter_windows COMMAND sh -c
        "echo 'SKIPPED: DNS filter not tested under Wine: ${dns_windows_skip_reason}'; exit 77")
    set_tests_properties(dns_filter_windows PROPERTIES SKIP_RETURN_CODE 77)
else()
    include(ExternalProject)
    set(dns_windows_binary_dir ${CMAKE_BINARY_DIR}/dns-filter-windows)
    ExternalProject_Add(dns_filter_windows_build
        SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows/dns_filter
        BINARY_DIR ${dns_windows_binary_dir}
        CMAKE_GENERATOR ${CMAKE_GENERATOR}
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/windows/dns_filter/mingw-w64-posix.cmake
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM}
            -DTAVRIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}
        # Its sources lie outside its folder: its own build tool decides what is out of date.
        BUILD_ALWAYS ON
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${dns_windows_binary_dir}/dns_filter_windows_test.exe)
    add_test(NAME dns_filter_windows
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_under_wine.sh
            ${CMAKE_BINARY_DIR}/wine-prefix ${dns_windows_binary_dir}/dns_filter_windows_test.exe)
    set_tests_properties(dns_filter_windows PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_prefix)
endif()
