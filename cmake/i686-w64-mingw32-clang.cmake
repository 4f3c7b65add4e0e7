# Cross toolchain: 32-bit Windows with Debian's clang over the MinGW-w64 headers,
# import libraries, linker and GCC runtime (libstdc++, libgcc, winpthread) of
# the posix thread model. Only the tools are named here; project
# flags live in the project's CMakeLists.txt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_AR /usr/bin/${TOOLCHAIN_PREFIX}-ar)
set(CMAKE_RANLIB /usr/bin/${TOOLCHAIN_PREFIX}-ranlib)
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# clang looks for GCC's MinGW files under a plain version number; Debian keeps
# them in /usr/lib/gcc/i686-w64-mingw32/VERSION-posix, so name them here. -B
# matters most: without it clang links the MinGW-w64 CRT's empty crtbegin.o
# instead of GCC's, which registers the unwind tables, and every throw ends
# the process.
file(GLOB SUMVANE_MINGW_GCC_DIRS /usr/lib/gcc/${TOOLCHAIN_PREFIX}/*-posix)
list(SORT SUMVANE_MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET SUMVANE_MINGW_GCC_DIRS 0 SUMVANE_MINGW_GCC_DIR)
set(libstdcxx ${SUMVANE_MINGW_GCC_DIR}/include/c++)
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -isystem ${libstdcxx} -isystem ${libstdcxx}/${TOOLCHAIN_PREFIX} -isystem ${libstdcxx}/backward")
# -pthread: libstdc++ and libgcc of the posix thread model need winpthread. The
# compile flags above also reach the link line, where -nostdinc++ means nothing.
# The linker is MinGW's GNU ld: lld 14 writes the export table with ordinal
# base 0 and an empty slot before Hem_Load.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-B${SUMVANE_MINGW_GCC_DIR} -L${SUMVANE_MINGW_GCC_DIR} -pthread -Wno-unused-command-line-argument")
endforeach()
