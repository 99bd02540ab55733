# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model,
# for std::thread). The libraries come from scripts/windows/deps.sh; pass
# their prefixes as VEMO_WIN_PREFIXES (a list). Programs are linked
# statically, so the installer ships no compiler runtime DLLs, and run
# under Wine where the build or CTest starts them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VEMO_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VEMO_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEMO_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VEMO_MINGW_HOST}-windres)

set(VEMO_WIN_PREFIXES "" CACHE STRING "Prefixes of the MinGW-built libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${VEMO_MINGW_HOST} ${VEMO_WIN_PREFIXES})
set(CMAKE_PREFIX_PATH ${VEMO_WIN_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the cross libraries only, never the host's.
set(pcdirs "")
foreach(p IN LISTS VEMO_WIN_PREFIXES)
  list(APPEND pcdirs "${p}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" pcdirs "${pcdirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pcdirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(VEMO_WINE NAMES wine)
if(VEMO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEMO_WINE})
endif()
