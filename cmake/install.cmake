# Installation and export of the package in two components:
#   vorplex   the header and static library for programs built on vorplex, as a CMake package
#             (vorplex::vorplex) and as pkg-config's vorplex.pc
#   programs  the package's programs, into CMAKE_INSTALL_BINDIR
# so that `cmake --install <build> --component vorplex` installs the library alone.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORPLEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorplex)
set(VORPLEX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS vorplex EXPORT vorplexTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT vorplex
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/vorplex/vorplex DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT vorplex)
install(EXPORT vorplexTargets NAMESPACE vorplex:: DESTINATION ${VORPLEX_CMAKE_DIR} COMPONENT vorplex)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vorplexConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/vorplexConfig.cmake
                              INSTALL_DESTINATION ${VORPLEX_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vorplexConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vorplexConfig.cmake ${PROJECT_BINARY_DIR}/vorplexConfigVersion.cmake
        DESTINATION ${VORPLEX_CMAKE_DIR} COMPONENT vorplex)

# The .pc file finds its prefix from its own place, so that `cmake --install --prefix` anywhere
# gives a working file; an absolute library folder can only be named as it is.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VORPLEX_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(VORPLEX_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
  set(VORPLEX_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
else()
  set(VORPLEX_PC_PREFIX "\${pcfiledir}")
  string(REPLACE "/" ";" pc_dir_parts "${VORPLEX_PKGCONFIG_DIR}")
  foreach(part IN LISTS pc_dir_parts)
    if(NOT part STREQUAL "" AND NOT part STREQUAL ".")
      string(APPEND VORPLEX_PC_PREFIX "/..")
    endif()
  endforeach()
  set(VORPLEX_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  set(VORPLEX_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vorplex.pc.in ${PROJECT_BINARY_DIR}/vorplex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorplex.pc DESTINATION ${VORPLEX_PKGCONFIG_DIR} COMPONENT vorplex)

if(VORPLEX_PROGRAMS)
  install(TARGETS gen orvels_kq orvels_kq_int32 orvels_kq_int64 orvels_kq_int32_wa valuer checker validator
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endif()
