# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
# Libraries come from the prefix that scripts/build-windows-deps.sh fills:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DRAVSAL_MINGW_PREFIX=<cache>/mingw64 ...
# Programs are linked statically, so they run under wine or on Windows without DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RAVSAL_MINGW_HOST x86_64-w64-mingw32)

# The "posix" thread model gives std::thread and std::mutex to GCC 12's libstdc++.
find_program(CMAKE_C_COMPILER NAMES ${RAVSAL_MINGW_HOST}-gcc-posix ${RAVSAL_MINGW_HOST}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${RAVSAL_MINGW_HOST}-g++-posix ${RAVSAL_MINGW_HOST}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${RAVSAL_MINGW_HOST}-windres)

if(NOT RAVSAL_MINGW_PREFIX)
    if(DEFINED ENV{RAVSAL_MINGW_PREFIX})
        set(RAVSAL_MINGW_PREFIX "$ENV{RAVSAL_MINGW_PREFIX}")
    elseif(DEFINED ENV{RAVSAL_DEPS_CACHE})
        set(RAVSAL_MINGW_PREFIX "$ENV{RAVSAL_DEPS_CACHE}/mingw64")
    else()
        set(RAVSAL_MINGW_PREFIX "$ENV{HOME}/.cache/ravsal-deps/mingw64")
    endif()
endif()
set(RAVSAL_MINGW_PREFIX "${RAVSAL_MINGW_PREFIX}" CACHE PATH "Prefix of the cross-built Windows libraries")
# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RAVSAL_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${RAVSAL_MINGW_HOST} ${RAVSAL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the prefix holds no import libraries.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config reads the prefix's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${RAVSAL_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and other commands of the build run under wine where it is installed.
find_program(RAVSAL_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(RAVSAL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RAVSAL_WINE})
endif()
