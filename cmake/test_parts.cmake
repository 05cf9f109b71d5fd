# A long Qt Test executable as several CTest entries that run side by side, each a few of its
# functions or rows, so that no entry nears its time limit on a slow, busy machine:
#
#     tavrin_add_test_parts(home_shell_test
#         PART tabs startsOnZezudWithOnlyThatTabBuilt everySalahOpeningIsAFreshPage
#         PART faces_en "aLanguageSwitchGivesEveryViewTheNewFaces:en to bn"
#         PART walk TIMEOUT 1500 "everyPageReadsInTheInterfaceLanguage:bengali, wide")
#
# Each PART is the entry <test>:<part>, running the functions and "function:row"s named after it
# (Qt Test's own selectors), within 300 seconds unless it says otherwise; a longer limit is Qt
# Test's own limit on one function too. The test must be listed in TESTS_IN_PARTS (so that it is
# not registered whole as well).
#
# A further entry, <test>:parts, fails when the split no longer matches the test: a function or
# row that no part names (one added since, which would otherwise never run), a name that the test
# lacks, or one run by two parts.
function(tavrin_add_test_parts name)
    if(TEST ${name})
        message(FATAL_ERROR "${name} runs whole as well as in parts: add it to TESTS_IN_PARTS")
    endif()
    set(parts)
    set(part)
    set(expect)
    foreach(argument IN LISTS ARGN)
        if(argument STREQUAL "PART")
            set(expect part)
        elseif(expect STREQUAL "part")
            if(argument IN_LIST parts)
                message(FATAL_ERROR "${name}: part ${argument} is named twice")
            endif()
            set(part ${argument})
            list(APPEND parts ${part})
            set(timeout_${part} 300)
            set(selectors_${part})
            set(expect selector)
        elseif(NOT part)
            message(FATAL_ERROR "${name}: '${argument}' comes before the first PART")
        elseif(argument STREQUAL "TIMEOUT")
            set(expect timeout)
        elseif(expect STREQUAL "timeout")
            set(timeout_${part} ${argument})
            set(expect selector)
        else()
            list(APPEND selectors_${part} "${argument}")
        endif()
    endforeach()
    if(NOT parts)
        message(FATAL_ERROR "${name}: no PART given")
    endif()

    set(every_selector)
    set(first_costs)
    foreach(part IN LISTS parts)
        if(NOT selectors_${part})
            message(FATAL_ERROR "${name}: part ${part} names no function")
        endif()
        list(APPEND every_selector ${selectors_${part}})
        add_test(NAME ${name}:${part} COMMAND ${name} ${selectors_${part}})
        set(environment ${TAVRIN_TEST_ENV})
        if(timeout_${part} GREATER 300)
            math(EXPR function_limit "${timeout_${part}} * 1000")
            list(APPEND environment "QTEST_FUNCTION_TIMEOUT=${function_limit}")
        endif()
        set_tests_properties(${name}:${part} PROPERTIES
            ENVIRONMENT "${environment}" TIMEOUT ${timeout_${part}})
        if(timeout_${part} GREATER 300)
            string(APPEND first_costs "${name}:${part} 0 ${timeout_${part}}\n")
        endif()
    endforeach()
    # A part given longer should start before the others: on a fresh build CTest knows no earlier
    # times, and a long part started last would run on alone at the end. Its limit is the first
    # guess of its cost, which the suite's run hands CTest only while it has no times of its own
    # (scripts/instrumented.sh). Not the COST property: CTest would average every real time into
    # it, and its record of times would show a part of seconds as near its limit.
    file(WRITE ${CMAKE_BINARY_DIR}/test-costs/${name}.txt "${first_costs}")

    # The selectors go by file, one a line: rows hold spaces and commas.
    list(JOIN every_selector "\n" listed)
    set(selector_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.parts)
    file(WRITE ${selector_file} "${listed}\n")
    add_test(NAME ${name}:parts COMMAND ${CMAKE_COMMAND}
        -DTEST_PROGRAM=$<TARGET_FILE:${name}> -DSELECTOR_FILE=${selector_file}
        -P ${CMAKE_SOURCE_DIR}/cmake/test_parts_check.cmake)
    set_tests_properties(${name}:parts PROPERTIES ENVIRONMENT "${TAVRIN_TEST_ENV}" TIMEOUT 300)
endfunction()
