# The test library, one part per layer: KRTestingBase, KRTestingDrawing,
# KRTestingToolkit, KRTestingContactsDatabase, KRTestingServices and
# KRTestingFramework. A layer's tests link its part, which links the layer and
# the parts below it, so a change in a layer relinks only the tests of that
# layer and those above it.
#
# Every .cpp of Platform/Testing goes to the lowest part that sees everything
# it includes (itself and its header of the same name, following the
# Testing/ headers they include): "Drawing/..." the drawing part,
# "Toolkit/..." the toolkit's, "ContactsDatabase/..." the database's,
# "Services/..." the services', a framework header (or headers of two of the
# toolkit, database and services branches) the framework's, only "Base/..."
# the base part. A new file needs no edit here, and a file whose includes
# change is placed again at the next build (Tests/Scripts/testing-parts-tests.cmake).
set(KR_TESTING_PARTS Base Drawing Toolkit ContactsDatabase Services Framework)

# The layers a file of Platform/Testing includes, directly or through the
# Testing/ headers it includes, appended to the list named `out`.
function(kr_testing_file_layers file out)
  set(found ${${out}})
  get_property(visited GLOBAL PROPERTY KR_TESTING_VISITED)
  if(file IN_LIST visited OR NOT EXISTS ${file})
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY KR_TESTING_VISITED ${file})
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endif()
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
    string(REGEX MATCH "^[^/]+/" first "${target}")
    string(REGEX REPLACE "/$" "" first "${first}")
    if(first STREQUAL "Testing")
      string(REGEX REPLACE "^Testing/" "" rest "${target}")
      kr_testing_file_layers(${CMAKE_SOURCE_DIR}/Platform/Testing/${rest} found)
    elseif(first MATCHES "^(Base|Drawing|Toolkit|ContactsDatabase|Services)$")
      list(APPEND found ${first})
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/Framework/Sources/${target})
      list(APPEND found Framework)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The part a .cpp of Platform/Testing belongs to.
function(kr_testing_part_of src out)
  set_property(GLOBAL PROPERTY KR_TESTING_VISITED "")
  set(layers "")
  kr_testing_file_layers(${src} layers)
  string(REGEX REPLACE "\\.cpp$" ".h" header ${src})
  kr_testing_file_layers(${header} layers)
  set(branches 0)
  foreach(branch IN ITEMS Toolkit ContactsDatabase Services)
    if(branch IN_LIST layers OR (branch STREQUAL "Toolkit" AND "Drawing" IN_LIST layers))
      math(EXPR branches "${branches} + 1")
    endif()
  endforeach()
  if("Framework" IN_LIST layers OR branches GREATER 1)
    set(part Framework)
  elseif("Toolkit" IN_LIST layers)
    set(part Toolkit)
  elseif("Drawing" IN_LIST layers)
    set(part Drawing)
  elseif("ContactsDatabase" IN_LIST layers)
    set(part ContactsDatabase)
  elseif("Services" IN_LIST layers)
    set(part Services)
  else()
    set(part Base)
  endif()
  set(${out} ${part} PARENT_SCOPE)
endfunction()
