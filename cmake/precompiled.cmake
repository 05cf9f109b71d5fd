# Precompiled headers: the system headers nearly every file includes (the standard library, Qt's
# widgets, QCoro, the JSON library, and for the tests Qt Test) are parsed once for the library and
# once for all the tests, instead of once for every file. Parsing them is about a third of a test's
# compile, which matters most on a small machine building from nothing.
#
# ccache caches such compiles only when told that the header's definitions and time macros may be
# trusted (CMakeLists.txt sets that beside the launcher), and clang must leave the build time out
# of the header it writes.
option(TAVRIN_PRECOMPILE_HEADERS "Parse the common system headers once per target" ON)

set(TAVRIN_COMMON_HEADERS
    <chrono> <functional> <map> <memory> <optional> <set> <string> <string_view> <vector>
    <QByteArray> <QDate> <QHBoxLayout> <QImage> <QLabel> <QObject> <QPointer> <QPushButton>
    <QString> <QVBoxLayout> <QWidget> <QCoroTask> <nlohmann/json.hpp>)

# tavrin_precompile(target [header...]): the target's files start from the common headers and the
# ones given.
function(tavrin_precompile target)
    if(NOT TAVRIN_PRECOMPILE_HEADERS)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE ${TAVRIN_COMMON_HEADERS} ${ARGN})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
endfunction()

# tavrin_precompile_like(target other): the target's files start from the header other made.
function(tavrin_precompile_like target other)
    if(NOT TAVRIN_PRECOMPILE_HEADERS)
        return()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${other})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
endfunction()
