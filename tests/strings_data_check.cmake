# The translation tables' data: structure, keys and placeholders. Renderings still being authored
# are reported, not failed, while --allow-missing stands.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME strings_data_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_strings.py --allow-missing)
