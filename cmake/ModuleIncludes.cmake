# zuvi_module_includes(target FOLDER): the target exports its own folder of src/ and nothing else.
# FOLDER (e.g. platform/os) is linked under a staging root of the target's own in the build tree,
# so "platform/os/File.h" keeps its spelling, and "File.h" names a file of the folder; another
# module's headers are reached only through the libraries a target links, never upwards.
function(zuvi_module_includes target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root} ${PROJECT_SOURCE_DIR}/src/${folder})
endfunction()
