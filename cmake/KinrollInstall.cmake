# What `cmake --install` puts under the prefix:
#   lib/                         the layers' static libraries
#   include/kinrollui/           the public headers (cmake/KinrollPublicHeaders.cmake)
#                                and those they include, in the layout the sources
#                                include them (Base/..., ContactsDatabase/...,
#                                Toolkit/..., the framework's at the top)
#   share/kinrollui/Framework    the framework's resources
#   share/kinrollui/ContactsDatabase   the contacts database library's resources
#   libexec/kinrollui/           the view service host
#   lib/cmake/KinrollUI/         the CMake package: find_package(KinrollUI)
#                                gives KinrollUI::KinrollUI
#   lib/pkgconfig/kinrollui.pc   the same for pkg-config
#
# The libraries find their files through base::InstallLocations, answered by
# one of two small libraries: KRBuildTreeLocations (the source tree's
# resources, the build's programs) for everything built here, and
# KRInstallLocations (the folders under CMAKE_INSTALL_PREFIX) for a host of
# the installed copy. So the prefix is fixed when the build is configured.
include(CMakePackageConfigHelpers)

set(KR_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kinrollui)
set(KR_INSTALL_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/kinrollui)
set(KR_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KinrollUI)

function(kr_add_install_locations target of framework database helpers)
  set(KR_LOCATIONS_OF "${of}")
  set(KR_FRAMEWORK_RESOURCES "${framework}")
  set(KR_DATABASE_RESOURCES "${database}")
  set(KR_HELPER_PROGRAMS "${helpers}")
  set(dir ${CMAKE_BINARY_DIR}/locations/${target})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/InstallLocations.cpp.in ${dir}/InstallLocations.cpp.in @ONLY)
  file(GENERATE OUTPUT ${dir}/InstallLocations.cpp INPUT ${dir}/InstallLocations.cpp.in)
  add_library(${target} STATIC ${dir}/InstallLocations.cpp)
  kr_layer_include_root(KRBase Platform/Base base_root)
  target_include_directories(${target} PRIVATE ${base_root})
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE ${KR_WARNING_FLAGS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

kr_add_install_locations(KRBuildTreeLocations "the build tree"
  ${CMAKE_SOURCE_DIR}/Framework/Resources
  ${CMAKE_SOURCE_DIR}/Platform/ContactsDatabase/Resources
  $<TARGET_FILE_DIR:pickhost>)
kr_add_install_locations(KRInstallLocations "an installed copy"
  ${CMAKE_INSTALL_PREFIX}/${KR_INSTALL_DATA_DIR}/Framework
  ${CMAKE_INSTALL_PREFIX}/${KR_INSTALL_DATA_DIR}/ContactsDatabase
  ${CMAKE_INSTALL_PREFIX}/${KR_INSTALL_HELPER_DIR})
target_link_libraries(KRBase PUBLIC $<BUILD_INTERFACE:KRBuildTreeLocations>
                                    $<INSTALL_INTERFACE:KinrollUI::KRInstallLocations>)

# Libraries and headers.
get_property(kr_layers GLOBAL PROPERTY KR_LAYERS)
install(TARGETS ${kr_layers} KRInstallLocations EXPORT KinrollUITargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${KR_INSTALL_INCLUDE_DIR})
# The public headers and what they include (cmake/KinrollPublicHeaders.cmake).
include(${CMAKE_SOURCE_DIR}/cmake/KinrollPublicHeaders.cmake)
kr_public_header_closure(kr_public_headers)
foreach(file IN LISTS kr_public_headers)
  kr_installed_header_path(${file} path)
  get_filename_component(sub ${path} DIRECTORY)
  install(FILES ${file} DESTINATION ${KR_INSTALL_INCLUDE_DIR}/${sub})
endforeach()
list(LENGTH kr_public_headers kr_public_header_count)
message(STATUS "Installed headers: ${kr_public_header_count}")

# Resources and the helper program.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Framework/Resources/ DESTINATION ${KR_INSTALL_DATA_DIR}/Framework)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Platform/ContactsDatabase/Resources/ DESTINATION ${KR_INSTALL_DATA_DIR}/ContactsDatabase)
install(TARGETS pickhost RUNTIME DESTINATION ${KR_INSTALL_HELPER_DIR})

# The CMake package.
set(KR_BUILT_WITH_PHONENUMBER OFF)
set(KR_BUILT_WITH_MECAB OFF)
set(KR_PC_OPTIONAL_LIBS "")
if(TARGET KR::PhoneNumber)
  set(KR_BUILT_WITH_PHONENUMBER ON)
  string(APPEND KR_PC_OPTIONAL_LIBS " -lphonenumber -lprotobuf")
endif()
if(TARGET KR::MeCab)
  set(KR_BUILT_WITH_MECAB ON)
  string(APPEND KR_PC_OPTIONAL_LIBS " -lmecab")
endif()
install(EXPORT KinrollUITargets NAMESPACE KinrollUI:: DESTINATION ${KR_INSTALL_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KinrollUIConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/KinrollUIConfig.cmake
                              INSTALL_DESTINATION ${KR_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/KinrollUIConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/KinrollUIConfig.cmake
              ${CMAKE_BINARY_DIR}/package/KinrollUIConfigVersion.cmake
              ${CMAKE_SOURCE_DIR}/cmake/KinrollDependencies.cmake
        DESTINATION ${KR_INSTALL_CMAKE_DIR})

# The pkg-config file.
configure_file(${CMAKE_SOURCE_DIR}/cmake/kinrollui.pc.in ${CMAKE_BINARY_DIR}/package/kinrollui.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/kinrollui.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The installed libraries look under the configured prefix: say so when the
# install goes elsewhere (cmake --install --prefix).
install(CODE "
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
    message(WARNING \"KinrollUI is installed into \${CMAKE_INSTALL_PREFIX}, but its libraries look for \"
                    \"their resources under ${CMAKE_INSTALL_PREFIX}, the prefix the build was configured \"
                    \"with. Configure with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX}, or point \"
                    \"KR_RESOURCE_ROOT and KR_DATABASE_RESOURCE_ROOT at the installed resources.\")
  endif()")
