# Code that stands on one operating system's interfaces lives in folders
# named linux/ and windows/ beside the code that calls it (platform/linux,
# connect/usb/windows, ...); each build takes its own system's folders.
function(vemo_platform_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "/linux/")
    # windows.h brings macros (min, max, CreateFile, GetObject...) that must
    # not reach the files after it in a unity batch.
    set(windows_files ${${var}})
    list(FILTER windows_files INCLUDE REGEX "/windows/")
    if(windows_files)
      set_source_files_properties(${windows_files} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  else()
    list(FILTER ${var} EXCLUDE REGEX "/windows/")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()
