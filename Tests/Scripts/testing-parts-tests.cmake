cmake_minimum_required(VERSION 3.22)
# Places the .cpp files of a small Platform/Testing tree with
# cmake/KinrollTestingParts.cmake and checks the part each lands in.
#   cmake -DKR_SOURCE_ROOT=<source tree> -P testing-parts-tests.cmake
include(${KR_SOURCE_ROOT}/cmake/KinrollTestingParts.cmake)
string(RANDOM LENGTH 8 suffix)
set(CMAKE_SOURCE_DIR $ENV{TMPDIR})
if(NOT CMAKE_SOURCE_DIR)
  set(CMAKE_SOURCE_DIR /tmp)
endif()
set(CMAKE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/testing-parts-${suffix})
set(testing ${CMAKE_SOURCE_DIR}/Platform/Testing)
file(MAKE_DIRECTORY ${testing} ${CMAKE_SOURCE_DIR}/Framework/Sources/KPUIContact)
file(WRITE ${CMAKE_SOURCE_DIR}/Framework/Sources/KRModel.h "")
file(WRITE ${CMAKE_SOURCE_DIR}/Framework/Sources/KPUIContact/KPContact.h "")
# Shared headers the cases include.
file(WRITE ${testing}/Environment.h "#include \"Base/Object.h\"\n#include <gtest/gtest.h>\n")
file(WRITE ${testing}/Driver.h "#include \"Testing/Environment.h\"\n#include \"Toolkit/Window.h\"\n")
file(WRITE ${testing}/Database.h "#include \"ContactsDatabase/KRKinroll.h\"\n")

# file=its includes, comma-separated=the part it must land in
set(cases
  "Environment.cpp=Testing/Environment.h=Base"
  "Paint.cpp=Drawing/Image.h,Base/Value.h=Drawing"
  "Driver.cpp=Testing/Driver.h=Toolkit"
  "Harness.cpp=Testing/Driver.h,Toolkit/AlertView.h=Toolkit"
  "Database.cpp==ContactsDatabase"
  "Services.cpp=Services/BlockList.h,Testing/Environment.h=Services"
  "CardHarness.cpp=Testing/Driver.h,Testing/Database.h=Framework"
  "DatabaseServices.cpp=ContactsDatabase/KRRecord.h,Services/BlockList.h=Framework"
  "ContactList.cpp=Testing/Database.h,KRModel.h=Framework"
  "Contact.cpp=KPUIContact/KPContact.h=Framework"
  "Unknown.cpp=NotAProjectHeader.h,Base/Value.h=Base"
)
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "=" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 includes)
  list(GET fields 2 expected)
  string(REPLACE "," ";" includes "${includes}")
  set(text "")
  foreach(include IN LISTS includes)
    string(APPEND text "#include \"${include}\"\n")
  endforeach()
  file(WRITE ${testing}/${name} "${text}")
  kr_testing_part_of(${testing}/${name} part)
  if(NOT part STREQUAL expected)
    message(SEND_ERROR "${name} (${includes}) goes to the ${part} part, not the ${expected} part")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE ${CMAKE_SOURCE_DIR})
list(LENGTH cases count)
if(failures EQUAL 0)
  message(STATUS "Testing parts: all ${count} files placed as expected")
endif()
