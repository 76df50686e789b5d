# Builds each fixture layout's binding: good.form must build; every other layout must fail the
# build with an error at its .form file and the line after "# the next line fails the build".
# cmake -DZUVI_SOURCE_DIR=... -DWORK_DIR=... -DFORM_BIND=... -DCXX=... -DQT6_DIR=... -P check.cmake
cmake_minimum_required(VERSION 3.25)
set(fixture ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${fixture} -B ${WORK_DIR} -DZUVI_SOURCE_DIR=${ZUVI_SOURCE_DIR}
          -DZUVI_FORM_BIND=${FORM_BIND} -DCMAKE_CXX_COMPILER=${CXX} -DQt6_DIR=${QT6_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "the fixture does not configure:\n${out}")
endif()

file(GLOB layouts ${fixture}/*.form)
set(failures "")
foreach(layout IN LISTS layouts)
  get_filename_component(name ${layout} NAME_WE)
  file(READ ${layout} text)
  string(REPLACE "\n" ";" lines "${text}")
  list(TRANSFORM lines STRIP)
  list(FIND lines "# the next line fails the build" marker)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target ${name}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(marker EQUAL -1)
    if(rc)
      list(APPEND failures "${name}: does not build:\n${out}")
    endif()
    continue()
  endif()
  math(EXPR line "${marker} + 2") # list index from 0, and the line after the marker
  if(NOT rc)
    list(APPEND failures "${name}: builds")
  elseif(NOT out MATCHES "${layout}:${line}:")
    list(APPEND failures "${name}: the errors do not name ${layout}:${line}:\n${out}")
  else()
    message(STATUS "${name}: fails the build at ${name}.form:${line}")
  endif()
endforeach()
if(failures)
  string(JOIN "\n" report ${failures})
  message(FATAL_ERROR "${report}")
endif()
