# Project-wide warning and sanitizer flags, applied to every target through
# ririr_options so that third-party code found by find_package is untouched.
add_library(ririr_options INTERFACE)
target_compile_options(ririr_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough)
if(RIRIR_WERROR)
  target_compile_options(ririr_options INTERFACE -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND (RIRIR_SANITIZE OR RIRIR_TSAN))
    # The instrumentation changes what GCC's flow-based warnings see, and GCC 12
    # reports out-of-bounds and uninitialised reads inside the standard library
    # (vector::insert, std::regex, std::function) that do not exist. They stay
    # errors in the plain build and remain visible as warnings here.
    target_compile_options(ririr_options INTERFACE
      -Wno-error=array-bounds -Wno-error=maybe-uninitialized
      -Wno-error=stringop-overflow)
  endif()
endif()
if(RIRIR_SANITIZE)
  target_compile_options(ririr_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(ririr_options INTERFACE -fsanitize=address,undefined)
endif()
if(RIRIR_TSAN)
  target_compile_options(ririr_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(ririr_options INTERFACE -fsanitize=thread)
endif()
if(RIRIR_FUZZ)
  # Coverage feedback from every library the fuzz targets reach, not only
  # from the targets' own files.
  target_compile_options(ririr_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
target_link_libraries(ririr_options INTERFACE Threads::Threads)
