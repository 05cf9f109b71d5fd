# The translation tables' data: structure, keys, placeholders, and a rendering in every language for
# every text.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME strings_data_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_strings.py)
