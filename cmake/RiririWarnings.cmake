# Project-wide warning and sanitizer flags, applied to every target through
# ririr_options so that third-party code found by find_package is untouched.
add_library(ririr_options INTERFACE)
target_compile_options(ririr_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough)
if(RIRIR_WERROR)
  target_compile_options(ririr_options INTERFACE -Werror)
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
target_link_libraries(ririr_options INTERFACE Threads::Threads)
