# Runs make_compressed_gltf into OUT and compares every file it writes with the one in DATA, so
# that the committed fixtures stay what the generator makes.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${GENERATOR}" "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_compressed_gltf failed: ${status}")
endif()
file(GLOB written RELATIVE "${OUT}" "${OUT}/*.gltf")
foreach(name IN LISTS written)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${name}" "${DATA}/${name}"
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${DATA}/${name} is not what make_compressed_gltf writes")
  endif()
endforeach()
