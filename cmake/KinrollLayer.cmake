# One static library per layer, its sources found by glob so that adding a class
# needs no edit here. Include roots: Platform/ for the platform layers
# (#include "Base/Object.h") and Framework/Sources/ for the framework.

# Only the files that find resources in the source tree see its path, so that
# the rest compile the same wherever the tree is.
function(kr_pass_source_root srcs)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} uses REGEX "KR_SOURCE_ROOT" LIMIT_COUNT 1)
    if(uses)
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS KR_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
    endif()
  endforeach()
endfunction()

function(kr_add_layer name)
  cmake_parse_arguments(L "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${L_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/${L_DIR}/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(NOT srcs)
    # A layer with nothing built yet: an interface target, so that layers above link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/Platform ${CMAKE_SOURCE_DIR}/Framework/Sources)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${L_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/${L_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/Platform ${CMAKE_SOURCE_DIR}/Framework/Sources)
  target_compile_options(${name} PRIVATE ${KR_WARNING_FLAGS})
  kr_pass_source_root("${srcs}")
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${L_DIR}/CMakeLists.txt)
    # A layer may add its own link dependencies (optional libraries).
    add_subdirectory(${CMAKE_SOURCE_DIR}/${L_DIR} ${CMAKE_BINARY_DIR}/${L_DIR})
  endif()
endfunction()

function(kr_add_testing_library)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/Platform/Testing/*.cpp ${CMAKE_SOURCE_DIR}/Platform/Testing/*.h)
  add_library(KRTesting STATIC ${srcs})
  target_include_directories(KRTesting PUBLIC ${CMAKE_SOURCE_DIR}/Platform)
  target_compile_options(KRTesting PRIVATE ${KR_WARNING_FLAGS})
  target_link_libraries(KRTesting PUBLIC KinrollUI GTest::gtest GTest::gmock)
endfunction()

function(kr_add_layer_tests name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  kr_pass_source_root("${srcs}")
  target_compile_options(${name} PRIVATE ${KR_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${T_DEPS} KRTesting GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "KR_TEST_SOURCE_ROOT=${CMAKE_SOURCE_DIR}")
endfunction()
