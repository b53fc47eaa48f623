# Cross-compiles for Windows x86-64 with clang and lld, against the posix-flavour
# libstdc++ of the mingw-w64 GCC (clang does not find those headers by itself).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})

execute_process(
  COMMAND x86_64-w64-mingw32-g++-posix -print-file-name=include
  OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(gcc_dir "${gcc_include}" DIRECTORY)

set(CMAKE_SYSROOT "")
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(cxx_includes "-isystem ${gcc_include}/c++ -isystem ${gcc_include}/c++/${triple}")
set(CMAKE_CXX_FLAGS_INIT "${cxx_includes} -fms-extensions")
set(CMAKE_C_FLAGS_INIT "-fms-extensions")
set(link_flags "-fuse-ld=lld -L${gcc_dir} -static -static-libgcc -Wl,-Bstatic -lpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")
