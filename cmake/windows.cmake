# Cross-building Kadro for 64-bit Windows with Debian's mingw-w64 (its POSIX
# threads variant, which C++'s threads need), against the static libraries
# that scripts/windows_deps.sh builds into KADRO_WINDOWS_PREFIX. The tests
# run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(NOT KADRO_WINDOWS_PREFIX)
  set(KADRO_WINDOWS_PREFIX $ENV{KADRO_WINDOWS_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KADRO_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${KADRO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the Windows libraries alone, with what static linking
# needs of each.
set(ENV{PKG_CONFIG_LIBDIR} ${KADRO_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${triple}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# One kadro.exe that needs no DLL of the compiler's, and 64-bit file
# offsets in the C runtime's calls.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT -s)
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_WIN32_WINNT=0x0601")

# The tests' programs run (and list their cases) under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
