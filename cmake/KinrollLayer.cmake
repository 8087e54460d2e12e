# One static library per layer, its sources found by glob so that adding a class
# needs no edit here.
#
# Includes are written rooted at Platform/ or Framework/Sources/
# (#include "Base/Object.h", #include "KPUIContact/KPContact.h"), but a layer
# sees only its own headers and those of the layers it names: each platform
# layer gets an include root of its own in the build tree, holding one link
# named after the layer's folder (build/include/KRDrawing/Drawing ->
# Platform/Drawing), and passes it on to the layers above it. An include that
# points up or sideways does not compile. The framework, the top layer, is
# rooted at Framework/Sources. Installed, every layer's headers sit under one
# root, include/kinrollui/, in the same layout.

include(GNUInstallDirs)
set(KR_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/kinrollui)

# An include root in the build tree, build/include/<name>/, holding one link
# <link> -> <dir> (a folder of the source tree); made again when missing or
# pointing elsewhere.
function(kr_include_root_with_link name link_name dir out)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  set(link ${root}/${link_name})
  set(linked "")
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} linked)
  endif()
  if(NOT linked STREQUAL "${CMAKE_SOURCE_DIR}/${dir}")
    # New, or left by a source tree that has since moved.
    file(REMOVE ${link})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${link} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# The include root of a layer in a folder, its link named after the folder.
function(kr_layer_include_root name dir out)
  if(dir STREQUAL "Framework/Sources")
    set(${out} ${CMAKE_SOURCE_DIR}/${dir} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(prefix ${dir} NAME)
  kr_include_root_with_link(${name} ${prefix} ${dir} root)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Tests that read the source tree's files see its path; the libraries never
# do (they find their files through base::InstallLocations), so that an
# installed copy works without the tree.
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
  kr_layer_include_root(${name} ${L_DIR} root)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${L_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/${L_DIR}/*.h)
  # A layer's TestSupport/ folder is the test-only library below, never part of the layer.
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${L_DIR}/TestSupport/")
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(NOT srcs)
    # A layer with nothing built yet: an interface target, so that layers above link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:${KR_INSTALL_INCLUDE_DIR}>)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
    target_compile_features(${name} INTERFACE cxx_std_20)
    set_property(GLOBAL APPEND PROPERTY KR_LAYERS ${name})
    set_property(GLOBAL PROPERTY KR_LAYER_DIR_${name} ${L_DIR})
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${L_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/${L_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${L_DIR}/TestSupport/")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:${KR_INSTALL_INCLUDE_DIR}>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_compile_options(${name} PRIVATE ${KR_WARNING_FLAGS})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set_property(GLOBAL APPEND PROPERTY KR_LAYERS ${name})
  set_property(GLOBAL PROPERTY KR_LAYER_DIR_${name} ${L_DIR})
  kr_add_layer_test_support(${name} ${L_DIR})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${L_DIR}/CMakeLists.txt)
    # A layer may add its own link dependencies (optional libraries). It finds
    # its include root in KR_LAYER_INCLUDE_ROOT.
    set(KR_LAYER_INCLUDE_ROOT ${root})
    add_subdirectory(${CMAKE_SOURCE_DIR}/${L_DIR} ${CMAKE_BINARY_DIR}/${L_DIR})
  endif()
endfunction()

# A layer's test seams: <dir>/TestSupport/ is the library <layer>TestSupport,
# linked by tests, benchmarks and fuzz targets and never installed. Its
# headers are included as the layer's own ("ContactsDatabase/KRTestSupport.h")
# through an include root of its own, so the layer itself cannot include them.
# It uses no test framework.
function(kr_add_layer_test_support layer dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/TestSupport/*.cpp
       ${CMAKE_SOURCE_DIR}/${dir}/TestSupport/*.h)
  if(NOT srcs)
    return()
  endif()
  get_filename_component(prefix ${dir} NAME)
  kr_include_root_with_link(${layer}TestSupport ${prefix} ${dir}/TestSupport root)
  add_library(${layer}TestSupport STATIC ${srcs})
  target_include_directories(${layer}TestSupport PUBLIC ${root})
  target_compile_options(${layer}TestSupport PRIVATE ${KR_WARNING_FLAGS})
  target_link_libraries(${layer}TestSupport PUBLIC ${layer})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/KinrollTestingParts.cmake)

function(kr_add_testing_library)
  kr_layer_include_root(KRTesting Platform/Testing root)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/Platform/Testing/*.cpp ${CMAKE_SOURCE_DIR}/Platform/Testing/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  foreach(part IN LISTS KR_TESTING_PARTS)
    set(part_srcs_${part} "")
  endforeach()
  foreach(src IN LISTS srcs)
    kr_testing_part_of(${src} part)
    list(APPEND part_srcs_${part} ${src})
  endforeach()
  # The layer each part tests, and the parts below it.
  set(layer_Base KRBase)
  set(below_Base "")
  set(layer_Drawing KRDrawing)
  set(below_Drawing KRTestingBase)
  set(layer_Toolkit KRToolkit)
  set(below_Toolkit KRTestingDrawing)
  set(layer_ContactsDatabase KRContactsDatabase)
  set(below_ContactsDatabase KRTestingBase)
  set(layer_Services KRServices)
  set(below_Services KRTestingBase)
  set(layer_Framework KinrollUI)
  set(below_Framework KRTestingToolkit KRTestingContactsDatabase KRTestingServices)
  foreach(part IN LISTS KR_TESTING_PARTS)
    set(target KRTesting${part})
    set(deps ${layer_${part}} ${below_${part}} GTest::gtest GTest::gmock)
    if(TARGET ${layer_${part}}TestSupport)
      list(APPEND deps ${layer_${part}}TestSupport)
    endif()
    if(part_srcs_${part})
      add_library(${target} STATIC ${part_srcs_${part}})
      target_include_directories(${target} PUBLIC ${root})
      target_compile_options(${target} PRIVATE ${KR_WARNING_FLAGS})
      target_link_libraries(${target} PUBLIC ${deps})
    else()
      add_library(${target} INTERFACE)
      target_include_directories(${target} INTERFACE ${root})
      target_link_libraries(${target} INTERFACE ${deps})
    endif()
  endforeach()
endfunction()

function(kr_add_layer_tests name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # Tests in a subfolder (mirroring the sources) find the shared fixtures at the top.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/${T_DIR})
  kr_pass_source_root("${srcs}")
  target_compile_options(${name} PRIVATE ${KR_WARNING_FLAGS})
  # The test library's part of the layer tested (KRTestingBase for KRBase, ...).
  set(parts "")
  foreach(dep IN LISTS T_DEPS)
    get_property(dir GLOBAL PROPERTY KR_LAYER_DIR_${dep})
    get_filename_component(part ${dir} NAME)
    if(dir STREQUAL "Framework/Sources")
      set(part Framework)
    endif()
    list(APPEND parts KRTesting${part})
  endforeach()
  target_link_libraries(${name} PRIVATE ${T_DEPS} ${parts} GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "KR_TEST_SOURCE_ROOT=${CMAKE_SOURCE_DIR}")
endfunction()
