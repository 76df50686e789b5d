# zuvi_form_bindings(target FORM...): generates each window's binding from resources/forms/FORM (or
# FORM itself, when it is an absolute path) at build time with zuvi-form-bind; the target's sources
# include it as "forms/<file name>.h". The layouts are compiled into the target (zuvi_form_layouts).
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
    zuvi_form_layout_path(layout ${form})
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
  zuvi_form_layouts(${target} ${ARGN})
endfunction()

# zuvi_form_layouts(target FORM...): compiles the layouts into the target with Qt's resource system,
# as ":/forms/<file name>", where LoadFormLayout reads them (a static library passes them on to
# the programs that link it).
function(zuvi_form_layouts target)
  set(layouts "")
  foreach(form IN LISTS ARGN)
    zuvi_form_layout_path(layout ${form})
    get_filename_component(name ${layout} NAME)
    set_source_files_properties(${layout} PROPERTIES QT_RESOURCE_ALIAS ${name})
    list(APPEND layouts ${layout})
  endforeach()
  list(GET ARGN 0 first)
  get_filename_component(first ${first} NAME_WE)
  qt_add_resources(${target} "${target}_${first}_layouts" PREFIX /forms FILES ${layouts})
endfunction()

# The path of a layout named as zuvi_form_bindings takes it.
function(zuvi_form_layout_path out form)
  if(IS_ABSOLUTE ${form})
    set(${out} ${form} PARENT_SCOPE)
  else()
    set(${out} ${PROJECT_SOURCE_DIR}/resources/forms/${form} PARENT_SCOPE)
  endif()
endfunction()
