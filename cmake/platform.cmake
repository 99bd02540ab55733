# Code that stands on one operating system's interfaces lives in folders
# named platform/linux and platform/windows (and the Linux-only USB backends
# over hidapi, libusb and the simulator's tunnel); each build takes its own.
function(vemo_platform_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "/platform/linux/|/connect/usb(hidapi|libusb|tunnel)")
  else()
    list(FILTER ${var} EXCLUDE REGEX "/platform/windows/")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()
