# The Win32 layer cross-compiled with mingw-w64 as a project of its own (host/windows), together
# with its test program; tests/win32_layer.cmake runs that program under Wine.
option(TAVRIN_BUILD_WIN32_LAYER
    "Cross-compile the host's Win32 layer with mingw-w64 and test it under Wine" ON)
find_program(TAVRIN_MINGW_CXX x86_64-w64-mingw32-g++)
find_program(TAVRIN_MINGW_WINDRES x86_64-w64-mingw32-windres)

set(TAVRIN_WIN32_TEST_PROGRAM "" CACHE INTERNAL "")
set(TAVRIN_WIN32_MISSING "" CACHE INTERNAL "")
if(WIN32)
    # A Windows build compiles the Win32 layer into the host directly.
elseif(NOT TAVRIN_BUILD_WIN32_LAYER)
    set(TAVRIN_WIN32_MISSING "TAVRIN_BUILD_WIN32_LAYER is OFF" CACHE INTERNAL "")
elseif(NOT TAVRIN_MINGW_CXX OR NOT TAVRIN_MINGW_WINDRES)
    set(TAVRIN_WIN32_MISSING "mingw-w64 (x86_64-w64-mingw32-g++, -windres) is not installed"
        CACHE INTERNAL "")
    message(STATUS "Win32 layer: not cross-compiled, ${TAVRIN_WIN32_MISSING}")
else()
    include(ExternalProject)
    set(win32_binary_dir ${CMAKE_BINARY_DIR}/win32)
    ExternalProject_Add(win32_layer
        SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows
        BINARY_DIR ${win32_binary_dir}
        CMAKE_GENERATOR ${CMAKE_GENERATOR}
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/windows/mingw-w64.cmake
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM}
            -DTAVRIN_TEST_SOURCE=${CMAKE_SOURCE_DIR}/tests/windows/win32_layer_test.cpp
        # Its own build tool decides what is out of date; sources outside its folder count too.
        BUILD_ALWAYS ON
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${win32_binary_dir}/win32_layer_test.exe)
    set(TAVRIN_WIN32_TEST_PROGRAM ${win32_binary_dir}/win32_layer_test.exe CACHE INTERNAL "")
endif()
