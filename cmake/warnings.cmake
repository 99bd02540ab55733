# Warnings are on for everything the project builds and kept clean.
function(vemo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-deprecated-copy)
endfunction()
