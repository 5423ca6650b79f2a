# The installed package: exported targets and their CMake config, a pkg-config file per module,
# and the Debian package made by CPack.
include(CMakePackageConfigHelpers)

set(LINHAGRAFO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Linhagrafo)
if(BUILD_SHARED_LIBS)
  set(LINHAGRAFO_STATIC FALSE)
else()
  set(LINHAGRAFO_STATIC TRUE)
endif()

# What each module links beyond the other modules: carried into the CMake config (for a static
# build) and into the pkg-config files.
file(RELATIVE_PATH PC_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" PC_PREFIX_FROM_PCDIR "${PC_PREFIX_FROM_PCDIR}")
set(LINHAGRAFO_PRIVATE_PACKAGES "")
set(LINHAGRAFO_QT_COMPONENTS "")
foreach(m ${LINHAGRAFO_MODULES})
  get_target_property(_features lg_${m} LINHAGRAFO_FEATURES)
  get_target_property(_deps lg_${m} LINHAGRAFO_DEPENDS)
  get_target_property(_links lg_${m} LINK_LIBRARIES)
  set(PC_MODULE ${m})
  set(PC_REQUIRES "")
  set(PC_REQUIRES_PRIVATE "")
  set(PC_LIBS_PRIVATE "")
  foreach(d ${_deps})
    if(d MATCHES "^lg_(.*)$")
      list(APPEND PC_REQUIRES linhagrafo-${CMAKE_MATCH_1})
    elseif(d STREQUAL "Threads::Threads")
      list(APPEND PC_LIBS_PRIVATE -pthread)
    endif()
  endforeach()
  foreach(f ${_features})
    list(APPEND LINHAGRAFO_PRIVATE_PACKAGES ${f})
    if(f STREQUAL "SQLite3")
      list(APPEND PC_REQUIRES_PRIVATE sqlite3)
    elseif(f STREQUAL "Cups")
      list(APPEND PC_LIBS_PRIVATE -lcups)
    elseif(f STREQUAL "PostgreSQL")
      list(APPEND PC_REQUIRES_PRIVATE libpq)
    elseif(f STREQUAL "ODBC")
      list(APPEND PC_REQUIRES_PRIVATE odbc)
    elseif(f STREQUAL "simdjson")
      list(APPEND PC_REQUIRES_PRIVATE simdjson)
    endif()
  endforeach()
  foreach(l ${_links})
    if(l MATCHES "^Qt6::(.*)$")
      list(APPEND LINHAGRAFO_QT_COMPONENTS ${CMAKE_MATCH_1})
      list(APPEND PC_REQUIRES Qt6${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN PC_REQUIRES ", " PC_REQUIRES)
  list(JOIN PC_REQUIRES_PRIVATE ", " PC_REQUIRES_PRIVATE)
  list(JOIN PC_LIBS_PRIVATE " " PC_LIBS_PRIVATE)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/linhagrafo-module.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/linhagrafo-${m}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/linhagrafo-${m}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()
list(REMOVE_DUPLICATES LINHAGRAFO_PRIVATE_PACKAGES)
list(REMOVE_DUPLICATES LINHAGRAFO_QT_COMPONENTS)

install(EXPORT LinhagrafoTargets NAMESPACE Linhagrafo:: DESTINATION ${LINHAGRAFO_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/LinhagrafoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/LinhagrafoConfig.cmake INSTALL_DESTINATION ${LINHAGRAFO_CMAKE_DIR})
# 0.x releases change their interface between minor versions; from 1.0 on, a major version holds.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(_compat SameMinorVersion)
else()
  set(_compat SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LinhagrafoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY ${_compat})
install(FILES ${PROJECT_BINARY_DIR}/LinhagrafoConfig.cmake ${PROJECT_BINARY_DIR}/LinhagrafoConfigVersion.cmake
  DESTINATION ${LINHAGRAFO_CMAKE_DIR} COMPONENT dev)

# The Python module over the C interface: pure Python (it loads liblinhagrafo-c through ctypes),
# where Debian's python3 finds the modules of packages; it finds the library from there.
set(LINHAGRAFO_PYTHON_DIR "lib/python3/dist-packages" CACHE PATH "where the Python module linhagrafo goes")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/linhagrafo
  DESTINATION ${LINHAGRAFO_PYTHON_DIR} COMPONENT runtime PATTERN "__pycache__" EXCLUDE)

# The examples, where Debian keeps a package's examples.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT runtime
  PATTERN "*.db" EXCLUDE PATTERN "build" EXCLUDE PATTERN "__pycache__" EXCLUDE)

# The Debian package: one package with the tools, the libraries, the headers and the CMake and
# pkg-config files, its dependencies read off the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME linhagrafo)
set(CPACK_PACKAGE_VENDOR "Linhagrafo developers")
set(CPACK_PACKAGE_CONTACT "Linhagrafo developers <maintainers@users.noreply.c-seed-4c714889.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode reports for character (dot-matrix) printers")
set(CPACK_PACKAGE_DESCRIPTION
  "Linhagrafo lays reports out as bands of fixed-width text cells fed by datasets and prints them as\nraw bytes with the printer's escape sequences; it previews pages, exports linked HTML pages and\nprints Brazilian fiscal documents on preprinted forms. This package holds the linhagrafo tool,\nthe lnspoold spool server, the libraries, their headers and the CMake and pkg-config files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The preview draws Courier New as its metric twin; printing to queues goes through CUPS.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, cups-client")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The PostgreSQL, ODBC and Firebird client libraries are opened when a form first connects, and libcups when
# a queue is first listed or printed to, not linked, so the package's dependencies, which come
# from what the programs link, do not name them by themselves.
set(_lg_opened "")
if(LINHAGRAFO_WITH_CUPS)
  list(APPEND _lg_opened libcups2)
endif()
if(LINHAGRAFO_WITH_PG)
  list(APPEND _lg_opened libpq5)
endif()
if(LINHAGRAFO_WITH_ODBC)
  list(APPEND _lg_opened libodbc2)
endif()
if(LINHAGRAFO_WITH_FIREBIRD)
  list(APPEND _lg_opened libfbclient2)
endif()
list(JOIN _lg_opened ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
