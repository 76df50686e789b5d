# zuvi_form_bindings(target FORM...): generates each window's binding from resources/forms/FORM at
# build time (zuvi-form-bind); the target's sources include it as "forms/FORM.h".
function(zuvi_form_bindings target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/forms)
  file(MAKE_DIRECTORY ${dir})
  foreach(form IN LISTS ARGN)
    set(layout ${PROJECT_SOURCE_DIR}/resources/forms/${form})
    set(header ${dir}/${form}.h)
    add_custom_command(
      OUTPUT ${header}
      COMMAND $<TARGET_FILE:zuvi-form-bind> ${layout} ${header}
      DEPENDS zuvi-form-bind ${layout}
      COMMENT "Binding ${form}")
    target_sources(${target} PRIVATE ${header})
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
