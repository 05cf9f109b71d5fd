# The instrumented build. TAVRIN_SANITIZERS is a -fsanitize= list applied to every target of this
# project (the library, the host, the tests, the benchmarks and the fuzz targets); Qt and the other
# system libraries are not rebuilt, so what runs inside them is not checked. Any report ends the
# program (-fno-sanitize-recover=all), so a test that reaches a fault fails.
#
#   -DTAVRIN_SANITIZERS=address,undefined   scripts/instrumented.sh's build-asan/ (clang)
#
# The fuzz targets (TAVRIN_BUILD_FUZZ) come from the address,undefined build: the library code
# they reach is compiled with libFuzzer's coverage too (-fsanitize=fuzzer-no-link, see
# tavrin_fuzz_coverage), so that the one compile serves the tests and the fuzzers.
set(TAVRIN_SANITIZERS "" CACHE STRING
    "Sanitizers for every target of the project, as -fsanitize= takes them (empty: none)")

if(TAVRIN_BUILD_FUZZ AND NOT TAVRIN_SANITIZERS)
    set(TAVRIN_SANITIZERS address,undefined CACHE STRING "" FORCE)
endif()

if(TAVRIN_SANITIZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TAVRIN_SANITIZERS needs clang (configure with CXX=clang++)")
    endif()
    # -O1 keeps the instrumented code fast enough to run the whole suite and cheap to compile;
    # line tables are all a report's stack needs.
    add_compile_options(-O1 -gline-tables-only -fno-omit-frame-pointer
        -fsanitize=${TAVRIN_SANITIZERS} -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TAVRIN_SANITIZERS})
    # The instrumented programs are large and there are over a hundred of them: lld links each in
    # a third of the default linker's time.
    find_program(TAVRIN_LLD ld.lld)
    if(TAVRIN_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
    if(TAVRIN_SANITIZERS MATCHES "undefined")
        # Checks that report what Qt's own inline code does, listed and explained in the file.
        # The check of calls through function pointers is left out: clang 14 cannot emit its
        # data for a coroutine's split-off parts beside libFuzzer's coverage tables ("cannot
        # represent a difference across sections"), and the library is made of coroutines.
        # The list is named relative to the build folder (every compile runs there): ccache takes
        # the flag's text into its key, and an absolute path would keep one clone from reusing
        # another's objects.
        file(RELATIVE_PATH ignorelist ${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignorelist.txt)
        add_compile_options(-fno-sanitize=function -fsanitize-ignorelist=${ignorelist})
    endif()
endif()

# The sanitizers' run-time settings, for every test that runs an instrumented program.
set(TAVRIN_SANITIZER_ENV "")
if(TAVRIN_SANITIZERS MATCHES "address")
    # Leaks are not checked: Qt keeps its caches (fonts, styles, plugins) to the end of the
    # process on purpose, and the reports would drown everything else.
    list(APPEND TAVRIN_SANITIZER_ENV
        "ASAN_OPTIONS=detect_leaks=0:check_initialization_order=1")
endif()
if(TAVRIN_SANITIZERS MATCHES "undefined")
    list(APPEND TAVRIN_SANITIZER_ENV "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
if(TAVRIN_SANITIZERS MATCHES "thread")
    list(APPEND TAVRIN_SANITIZER_ENV
        "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan-suppressions.txt")
endif()

# tavrin_fuzz_coverage(target): the target's own code reports its coverage to libFuzzer.
function(tavrin_fuzz_coverage target)
    if(TAVRIN_BUILD_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()
