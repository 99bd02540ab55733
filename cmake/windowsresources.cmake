# The Windows resources of a program (packaging/windows/program.rc.in): its
# icon, made by icotool (icoutils) from the hicolor PNGs, the version
# information of project() and VEMO_BUILD_NUMBER, and the application
# manifest. TOOLKIT adds the toolkit's own resources (cursors, bitmaps).
set(VEMO_ICON_PNGS 16x16 32x32 48x48 64x64 128x128 256x256)
function(vemo_program_icon)
  if(TARGET program_icon)
    return()
  endif()
  find_program(ICOTOOL icotool REQUIRED)
  set(pngs "")
  set(args "")
  foreach(size IN LISTS VEMO_ICON_PNGS)
    set(png ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/${size}/apps/vemo-control.png)
    list(APPEND pngs ${png})
    # The large one is kept as PNG inside the icon file, as Windows expects.
    if(size STREQUAL "256x256")
      list(APPEND args --raw=${png})
    else()
      list(APPEND args ${png})
    endif()
  endforeach()
  set(ico ${CMAKE_BINARY_DIR}/resources/vemo-control.ico)
  add_custom_command(OUTPUT ${ico}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
    COMMAND ${ICOTOOL} -c -o ${ico} ${args}
    DEPENDS ${pngs}
    COMMENT "Making the program's icon"
    VERBATIM)
  add_custom_target(program_icon DEPENDS ${ico})
  set(VEMO_PROGRAM_ICON ${ico} CACHE INTERNAL "")
endfunction()

function(vemo_windows_resources target description)
  cmake_parse_arguments(ARG "TOOLKIT" "" "" ${ARGN})
  vemo_program_icon()
  set(VEMO_RC_NAME ${target})
  set(VEMO_RC_FILE ${target}.exe)
  set(VEMO_RC_DESCRIPTION ${description})
  set(VEMO_RC_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${VEMO_BUILD_NUMBER})
  set(VEMO_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${VEMO_BUILD_NUMBER})
  set(VEMO_RC_ICON ${VEMO_PROGRAM_ICON})
  set(dir ${CMAKE_BINARY_DIR}/resources)
  set(VEMO_RC_MANIFEST ${dir}/${target}.manifest)
  set(VEMO_RC_TOOLKIT "")
  if(ARG_TOOLKIT)
    # Without the toolkit's manifest: the program's own says more.
    set(VEMO_RC_TOOLKIT "#define wxUSE_NO_MANIFEST 1\n#include \"wx/msw/wx.rc\"\n")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${VEMO_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  # windres runs apart from the target's compile options (warnings, the
  # toolkit's -mthreads), which it does not take; it only needs the
  # toolkit's include folders for wx.rc.
  set(includes "")
  if(ARG_TOOLKIT)
    get_target_property(wx_includes wx::gui INTERFACE_INCLUDE_DIRECTORIES)
    foreach(inc IN LISTS wx_includes)
      list(APPEND includes "-I${inc}")
    endforeach()
  endif()
  set(object ${dir}/${target}.res.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_RC_COMPILER} -O coff ${includes} -i ${dir}/${target}.rc -o ${object}
    DEPENDS ${dir}/${target}.rc ${VEMO_PROGRAM_ICON} ${VEMO_RC_MANIFEST}
    COMMENT "Compiling the resources of ${target}.exe"
    VERBATIM)
  target_sources(${target} PRIVATE ${object})
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
endfunction()
