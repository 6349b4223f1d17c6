# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the posix
# thread model, which std::thread and std::mutex need). The libraries come from
# the prefix scripts/windows-libs.sh prints:
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DZORVANE_WINDOWS_LIBS="$(scripts/windows-libs.sh | tail -n 1)"
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORVANE_MINGW_TRIPLET}-windres)

if(NOT ZORVANE_WINDOWS_LIBS AND DEFINED ENV{ZORVANE_WINDOWS_LIBS})
  set(ZORVANE_WINDOWS_LIBS $ENV{ZORVANE_WINDOWS_LIBS})
endif()
if(NOT ZORVANE_WINDOWS_LIBS OR NOT EXISTS ${ZORVANE_WINDOWS_LIBS}/.complete)
  message(FATAL_ERROR "ZORVANE_WINDOWS_LIBS must name a finished library prefix: "
                      "-DZORVANE_WINDOWS_LIBS=\"$(scripts/windows-libs.sh | tail -n 1)\"")
endif()
# The checks CMake compiles in scratch projects read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORVANE_WINDOWS_LIBS)

set(CMAKE_FIND_ROOT_PATH ${ZORVANE_WINDOWS_LIBS} /usr/${ZORVANE_MINGW_TRIPLET})
set(CMAKE_PREFIX_PATH ${ZORVANE_WINDOWS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees the prefix's .pc files and none of this machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${ZORVANE_WINDOWS_LIBS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
