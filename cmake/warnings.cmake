# Warnings are on for everything the project builds and kept clean.
function(vemo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-deprecated-copy)
  # clang (the sanitizer and fuzz builds) knows only the plain form.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
    # In a unity batch each source is an included file, and GCC then takes a
    # test fixture built on a file-local helper for a header's mistake.
    if(CMAKE_UNITY_BUILD)
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()
