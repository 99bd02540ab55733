# One sanitizer for the whole build, so libraries and tests agree on the runtime.
if(VEMO_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=thread)
elseif(VEMO_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT VEMO_SANITIZER STREQUAL "")
  message(FATAL_ERROR "VEMO_SANITIZER must be empty, thread or address")
endif()
