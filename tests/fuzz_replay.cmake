# Each fuzz target's entry point, built without libFuzzer, replays its committed corpus
# (fuzz/corpus/NAME) as an ordinary test.
file(GLOB FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
foreach(source ${FUZZ_TARGET_SOURCES})
    get_filename_component(stem ${source} NAME_WE)
    set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${stem})
    if(EXISTS ${corpus})
        add_executable(fuzz_replay_${stem} ${source}
            ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_replay/replay_main.cpp)
        target_link_libraries(fuzz_replay_${stem} PRIVATE app)
        add_test(NAME fuzz_replay_${stem} COMMAND fuzz_replay_${stem} ${corpus})
    endif()
endforeach()
