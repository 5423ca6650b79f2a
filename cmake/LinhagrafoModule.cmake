# One library target per module. Sources are picked up from the module's folder and from the
# subfolders named in FOLDERS (parts that need nothing more, such as data/memory); files of an
# optional part live in a subfolder named for what they need (sqlite/, cups/, pg/, odbc/, json/, firebird/) and are
# added only when that dependency is enabled.
#
# The optional parts: subfolder, the option that enables it, the imported target it links, the
# package name find_dependency looks for again in the installed CMake config, and how the library
# comes in: "link" (a library the module needs as it loads), or "load" (opened by its soname the
# first time the part is used, so that a program that never connects to such a server starts
# without it and the libraries it brings; the part's sources call it through a table, see
# src/data/loaded_library_p.h and src/printer/cups/cups_library_p.h; LINHAGRAFO_SONAME_<SUBFOLDER>
# names it).
set(LINHAGRAFO_PARTS
  "sqlite|LINHAGRAFO_WITH_SQLITE|SQLite::SQLite3|SQLite3|link"
  "cups|LINHAGRAFO_WITH_CUPS|Cups::Cups|Cups|load"
  "pg|LINHAGRAFO_WITH_PG|PostgreSQL::PostgreSQL|PostgreSQL|load"
  "odbc|LINHAGRAFO_WITH_ODBC|ODBC::ODBC|ODBC|load"
  "json|LINHAGRAFO_WITH_JSON|simdjson::simdjson|simdjson|link"
  "firebird|LINHAGRAFO_WITH_FIREBIRD|Firebird::fbclient|Firebird|load")

# The soname of the library of an imported target (libpq.so.5 for .../libpq.so -> libpq.so.5.15).
function(linhagrafo_soname target out)
  # A library whose file name does not tell its soname (libfbclient.so.3.0.11 is libfbclient.so.2)
  # names it on its imported target.
  get_target_property(soname ${target} IMPORTED_SONAME)
  if(soname)
    set(${out} ${soname} PARENT_SCOPE)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    # An interface target (FindCups makes one) names its library in its link libraries.
    get_target_property(loc ${target} INTERFACE_LINK_LIBRARIES)
    list(GET loc 0 loc)
  else()
    get_target_property(loc ${target} IMPORTED_LOCATION)
    if(NOT loc)
      get_target_property(loc ${target} IMPORTED_LOCATION_RELEASE)
    endif()
  endif()
  file(REAL_PATH "${loc}" real)
  get_filename_component(file "${real}" NAME)
  if(NOT file MATCHES "^(lib.+\\.so\\.[0-9]+)")
    message(FATAL_ERROR "cannot tell the soname of ${target} from ${real}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Each module is a shared library with the major version in its SONAME
# (liblinhagrafo-report.so.0), or a static one with -DBUILD_SHARED_LIBS=OFF.
# Inside the tree it is lg_<module>; installed, the CMake package names it
# Linhagrafo::<module>.
#
# Debian keeps a package's documents and examples under its package name, linhagrafo, not
# the project's. GNUInstallDirs may have run already (Qt's package includes it): it then left
# an empty cache entry and a plain variable share/doc/Linhagrafo, which a plain set(... CACHE)
# would not replace. So the empty entry is filled here, and a path the person building gave
# (-DCMAKE_INSTALL_DOCDIR=...) is kept.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
  set(CMAKE_INSTALL_DOCDIR "share/doc/linhagrafo" CACHE PATH "documents and examples" FORCE)
  unset(CMAKE_INSTALL_DOCDIR)
endif()
include(GNUInstallDirs)

set(LINHAGRAFO_MODULES "" CACHE INTERNAL "modules built, in dependency order")

function(linhagrafo_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;FOLDERS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/src/${name})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(sub ${M_FOLDERS})
    file(GLOB sub_srcs CONFIGURE_DEPENDS ${dir}/${sub}/*.cpp)
    list(APPEND srcs ${sub_srcs})
  endforeach()
  set(features "")
  set(parts_built "")
  set(part_links "")
  set(part_loads "")
  foreach(part ${LINHAGRAFO_PARTS})
    string(REPLACE "|" ";" part "${part}")
    list(GET part 0 sub)
    list(GET part 1 opt)
    list(GET part 2 target)
    list(GET part 3 package)
    list(GET part 4 how)
    if(${opt})
      file(GLOB part_srcs CONFIGURE_DEPENDS ${dir}/${sub}/*.cpp)
      if(part_srcs)
        list(APPEND srcs ${part_srcs})
        list(APPEND parts_built ${sub})
        if(how STREQUAL "load")
          list(APPEND part_loads "${sub}|${target}")
        else()
          list(APPEND part_links ${target})
          list(APPEND features ${package})
        endif()
      endif()
    endif()
  endforeach()
  add_library(lg_${name} ${srcs})
  add_library(linhagrafo::${name} ALIAS lg_${name})
  set_target_properties(lg_${name} PROPERTIES
    OUTPUT_NAME linhagrafo-${name}
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    POSITION_INDEPENDENT_CODE ON
    # Only what the headers mark LINHAGRAFO_EXPORT is part of a module's interface.
    CXX_VISIBILITY_PRESET hidden
    # Installed modules find each other beside themselves, wherever the prefix is.
    INSTALL_RPATH "$ORIGIN")
  # Calls between the functions of one module go straight to them (and may be inlined): nothing
  # replaces a module's own functions from outside, so the compiler need not assume it.
  target_compile_options(lg_${name} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-fno-semantic-interposition>)
  target_include_directories(lg_${name}
    PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
           $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${dir})
  target_link_libraries(lg_${name} PUBLIC ${M_DEPENDS})
  # What a module links privately still has to be named to a program that links
  # the static library; the package's config file finds it again (find_dependency).
  if(part_links)
    target_link_libraries(lg_${name} PRIVATE ${part_links})
  endif()
  # A part whose library is opened when it is first used takes only its headers.
  foreach(load ${part_loads})
    string(REPLACE "|" ";" load "${load}")
    list(GET load 0 sub)
    list(GET load 1 target)
    get_target_property(inc ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(inc)
      target_include_directories(lg_${name} PRIVATE ${inc})
    endif()
    linhagrafo_soname(${target} soname)
    string(TOUPPER ${sub} SUB)
    target_compile_definitions(lg_${name} PRIVATE LINHAGRAFO_SONAME_${SUB}="${soname}")
    target_link_libraries(lg_${name} PRIVATE ${CMAKE_DL_LIBS})
  endforeach()
  set_property(TARGET lg_${name} PROPERTY LINHAGRAFO_FEATURES "${features}")
  set_property(TARGET lg_${name} PROPERTY LINHAGRAFO_DEPENDS "${M_DEPENDS}")
  set(LINHAGRAFO_MODULES ${LINHAGRAFO_MODULES} ${name} CACHE INTERNAL "")

  install(TARGETS lg_${name} EXPORT LinhagrafoTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  # Public headers of the module; those of a part that was not built stay out
  # (a program could include them but never link what they declare).
  set(excl "")
  foreach(part ${LINHAGRAFO_PARTS})
    string(REPLACE "|" ";" part "${part}")
    list(GET part 0 sub)
    if(NOT sub IN_LIST parts_built)
      list(APPEND excl PATTERN "${sub}_*" EXCLUDE)
    endif()
  endforeach()
  if(EXISTS ${PROJECT_SOURCE_DIR}/include/linhagrafo/${name})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/linhagrafo/${name}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/linhagrafo COMPONENT dev
      FILES_MATCHING PATTERN "*.h" ${excl})
  endif()
endfunction()

# One test program per module, from every tests/<module>/*.cpp.
function(linhagrafo_module_tests name)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src/${name})
  target_link_libraries(test_${name} PRIVATE lg_${name} GTest::gtest GTest::gtest_main Threads::Threads)
  # Tests drive the real servers and databases through their own client libraries too.
  foreach(part ${LINHAGRAFO_PARTS})
    string(REPLACE "|" ";" part "${part}")
    list(GET part 1 opt)
    list(GET part 2 target)
    if(${opt})
      target_link_libraries(test_${name} PRIVATE ${target})
    endif()
  endforeach()
  target_compile_definitions(test_${name} PRIVATE
    LG_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/golden"
    LG_BINARY_DIR="${PROJECT_BINARY_DIR}")
  linhagrafo_gtests(test_${name})
endfunction()

# A tool of the package: installed with its manual page, which is made from the tool's own --help
# texts when the tool is built (the settings it might look at point into the build folder).
function(linhagrafo_tool target summary)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env HOME=${CMAKE_CURRENT_BINARY_DIR} LINHAGRAFO_CONFIG_DIR=${CMAKE_CURRENT_BINARY_DIR}/man-config
            LANG=C.UTF-8 LANGUAGE=
            ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${target}> -DNAME=${target} "-DSUMMARY=${summary}"
            -DVERSION=${PROJECT_VERSION} -DOUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
    BYPRODUCTS ${page}
    COMMENT "Manual page of ${target}"
    VERBATIM)
  file(RELATIVE_PATH libdir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${libdir}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endfunction()
