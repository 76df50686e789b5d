# zuvi_form_bindings(target FORM...): generates each window's binding from resources/forms/FORM (or
# FORM itself, when it is an absolute path) at build time with zuvi-form-bind; the target's sources
# include it as "forms/<file name>.h".
function(zuvi_form_bindings target)
  if(ZUVI_FORM_BIND)
    set(tool ${ZUVI_FORM_BIND})
    set(tool_dep ${ZUVI_FORM_BIND})
  else()
    set(tool $<TARGET_FILE:zuvi-form-bind>)
    set(tool_dep zuvi-form-bind)
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/forms)
  file(MAKE_DIRECTORY ${dir})
  foreach(form IN LISTS ARGN)
    if(IS_ABSOLUTE ${form})
      set(layout ${form})
    else()
      set(layout ${PROJECT_SOURCE_DIR}/resources/forms/${form})
    endif()
    get_filename_component(name ${layout} NAME)
    set(header ${dir}/${name}.h)
    add_custom_command(
      OUTPUT ${header}
      COMMAND ${tool} ${layout} ${header}
      DEPENDS ${tool_dep} ${layout}
      COMMENT "Binding ${name}")
    target_sources(${target} PRIVATE ${header})
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
