# The batch tool, and with it the core it links, loads neither Qt nor any OpenGL library, however
# deep in its dependencies. Run as: cmake -DPROGRAM=<kalvex-cli> -P no_gui_libraries.cmake
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${PROGRAM}"
  RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
set(forbidden "")
foreach(library IN LISTS resolved unresolved)
  get_filename_component(name "${library}" NAME)
  if(name MATCHES "^lib(Qt[0-9]|GL|GLU|GLX|EGL|OpenGL|gbm|X11|xcb)")
    list(APPEND forbidden "${name}")
  endif()
endforeach()
if(forbidden)
  message(FATAL_ERROR "${PROGRAM} needs ${forbidden}")
endif()
list(LENGTH resolved count)
message(STATUS "${PROGRAM}: ${count} libraries, none of Qt or OpenGL")
