# The Win32 layer's cross-compiler in its POSIX thread model: the filter serves on a std::thread,
# which the default (win32) model of Debian's mingw-w64 g++ 12 does not have.
include(${CMAKE_CURRENT_LIST_DIR}/../../../host/windows/mingw-w64.cmake)
set(CMAKE_C_COMPILER ${TAVRIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVRIN_MINGW_PREFIX}-g++-posix)
