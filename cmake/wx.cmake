# wxWidgets through wx-config: wx::base for the device library (no GUI),
# wx::gui for the program.
find_program(WX_CONFIG NAMES wx-config REQUIRED)

function(vemo_wx_target name libs)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${libs}
    OUTPUT_VARIABLE cflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${libs}
    OUTPUT_VARIABLE lflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  separate_arguments(lflags UNIX_COMMAND "${lflags}")
  set(incs "")
  set(opts "")
  foreach(f IN LISTS cflags)
    if(f MATCHES "^-I(.*)")
      list(APPEND incs "${CMAKE_MATCH_1}")
    else()
      list(APPEND opts "${f}")
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${incs})
  target_compile_options(${name} INTERFACE ${opts})
  target_link_libraries(${name} INTERFACE ${lflags})
endfunction()

vemo_wx_target(wx::base "base,net")
if(VEMO_BUILD_GUI AND WIN32)
  # The Windows toolkit is built with only what the program uses there.
  vemo_wx_target(wx::gui "core,net")
elseif(VEMO_BUILD_GUI)
  vemo_wx_target(wx::gui "std,html,net,xml")
endif()
