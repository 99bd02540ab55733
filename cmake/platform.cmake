# Code that stands on one operating system's interfaces lives in folders
# named platform/linux and platform/windows (and the Linux-only USB backends
# over hidapi, libusb and the simulator's tunnel); each build takes its own.
function(vemo_platform_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "/platform/linux/|/connect/usb(hidapi|libusb|tunnel)")
    # windows.h brings macros (min, max, CreateFile, GetObject...) that must
    # not reach the files after it in a unity batch.
    set(windows_files ${${var}})
    list(FILTER windows_files INCLUDE REGEX "/platform/windows/")
    if(windows_files)
      set_source_files_properties(${windows_files} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  else()
    list(FILTER ${var} EXCLUDE REGEX "/platform/windows/")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()
