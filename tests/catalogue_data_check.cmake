# The message catalogue's data: structure, layout, argument agreement across languages and plural
# coverage, with every written pattern parsed by ICU as the app parses it. Every key of every
# family must carry its English, Bengali and Arabic text: an empty one fails.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_executable(catalogue_syntax ${CMAKE_SOURCE_DIR}/tools/catalogue_syntax.cpp)
target_link_libraries(catalogue_syntax PRIVATE ICU::uc ICU::i18n ICU::data
    nlohmann_json::nlohmann_json)
add_test(NAME catalogue_data_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_catalogue.py
        --syntax $<TARGET_FILE:catalogue_syntax>)
