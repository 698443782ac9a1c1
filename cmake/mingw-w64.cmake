# Cross-builds the Windows program with MinGW-w64 (Debian's posix-thread
# compilers) and runs the cross-built tests through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine takes its ANSI code page from the host's locale on every start; the
# program's texts are Windows-1252, which C.UTF-8 gives.
find_program(STOWFOLD_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR env LANG=C.UTF-8 LC_ALL=C.UTF-8 ${STOWFOLD_WINE})

# The test programs are listed when ctest starts, inside the Wine prefix that
# the test run prepares, not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
