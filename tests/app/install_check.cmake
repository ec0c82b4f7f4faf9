# Installs the build into a private prefix and checks what a desktop needs: both programs, the
# desktop entry for .obj/.omt/.lmt with the program's icon, the icon and the file types.
# Run as: cmake -DBUILD=<build dir> -DPREFIX=<scratch dir> -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(path bin/kalvex bin/kalvex-cli share/applications/kalvex.desktop
    share/icons/hicolor/scalable/apps/kalvex.svg share/mime/packages/kalvex.xml)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/kalvex.desktop" entry)
foreach(line "Exec=kalvex %F" "Icon=kalvex"
    "MimeType=model/obj;application/x-kalvex-omt;application/x-kalvex-lmt;")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "kalvex.desktop lacks \"${line}\"")
  endif()
endforeach()
file(READ "${PREFIX}/share/mime/packages/kalvex.xml" types)
foreach(glob "*.obj" "*.omt" "*.lmt")
  string(FIND "${types}" "pattern=\"${glob}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "kalvex.xml lacks the glob ${glob}")
  endif()
endforeach()
