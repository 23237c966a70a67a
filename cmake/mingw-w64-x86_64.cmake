# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix thread model,
# needed for std::thread). Libraries are searched only in the mingw sysroot
# and in the prefix made by scripts/build-mingw-deps.sh.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# QUILLON_MINGW_PREFIX (cache or environment) names another prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLON_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLON_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLON_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLON_MINGW_HOST}-windres)

if(NOT QUILLON_MINGW_PREFIX)
  if(DEFINED ENV{QUILLON_MINGW_PREFIX})
    set(QUILLON_MINGW_PREFIX "$ENV{QUILLON_MINGW_PREFIX}")
  else()
    set(QUILLON_MINGW_PREFIX /var/cache/quillon-mingw/current)
  endif()
endif()
# try_compile projects see the same prefix.
set(ENV{QUILLON_MINGW_PREFIX} "${QUILLON_MINGW_PREFIX}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLON_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH "${QUILLON_MINGW_PREFIX}" /usr/${QUILLON_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the Windows libraries' files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR}
    "${QUILLON_MINGW_PREFIX}/lib/pkgconfig:/usr/${QUILLON_MINGW_HOST}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The C and C++ runtimes and winpthread are linked in, so that executables
# need no DLL from the compiler.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
