# One sanitizer for the whole build, so libraries and tests agree on the runtime.
set_property(CACHE VEMO_SANITIZER PROPERTY STRINGS "" thread address fuzzer)
# Line tables (-g1) are all a sanitizer report needs for its stacks, and
# compile far faster than full debug information.
if(VEMO_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
elseif(VEMO_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
  # GCC 12 under AddressSanitizer takes std::regex's own std::function for
  # uninitialised inside libstdc++; the normal build keeps that warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
elseif(VEMO_SANITIZER STREQUAL "fuzzer")
  # clang only: coverage for libFuzzer everywhere, and every finding fatal.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
    -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(NOT VEMO_SANITIZER STREQUAL "")
  message(FATAL_ERROR "VEMO_SANITIZER must be empty, thread, address or fuzzer")
endif()
