# One library target per module. Sources are picked up from the module's folder and from the
# subfolders named in FOLDERS (parts that need nothing more, such as data/memory); files of an
# optional part live in a subfolder named for what they need (sqlite/, cups/) and are added only
# when that dependency is enabled.
function(linhagrafo_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;FOLDERS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/src/${name})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(sub ${M_FOLDERS})
    file(GLOB sub_srcs CONFIGURE_DEPENDS ${dir}/${sub}/*.cpp)
    list(APPEND srcs ${sub_srcs})
  endforeach()
  if(LINHAGRAFO_WITH_SQLITE)
    file(GLOB sqlite_srcs CONFIGURE_DEPENDS ${dir}/sqlite/*.cpp)
    list(APPEND srcs ${sqlite_srcs})
  endif()
  if(LINHAGRAFO_WITH_CUPS)
    file(GLOB cups_srcs CONFIGURE_DEPENDS ${dir}/cups/*.cpp)
    list(APPEND srcs ${cups_srcs})
  endif()
  add_library(lg_${name} STATIC ${srcs})
  add_library(linhagrafo::${name} ALIAS lg_${name})
  target_include_directories(lg_${name} PUBLIC ${PROJECT_SOURCE_DIR}/include PRIVATE ${dir})
  target_link_libraries(lg_${name} PUBLIC ${M_DEPENDS})
  if(LINHAGRAFO_WITH_SQLITE AND sqlite_srcs)
    target_link_libraries(lg_${name} PRIVATE SQLite::SQLite3)
    target_compile_definitions(lg_${name} PUBLIC LINHAGRAFO_HAVE_SQLITE=1)
  endif()
  if(LINHAGRAFO_WITH_CUPS AND cups_srcs)
    target_link_libraries(lg_${name} PRIVATE Cups::Cups)
    target_compile_definitions(lg_${name} PUBLIC LINHAGRAFO_HAVE_CUPS=1)
  endif()
endfunction()

# One test program per module, from every tests/<module>/*.cpp, or tests/<FOLDER>/*.cpp where the
# module's name is taken (the data module's tests are in tests/dataset: tests/data holds golden files).
function(linhagrafo_module_tests name)
  cmake_parse_arguments(T "" "FOLDER" "" ${ARGN})
  if(NOT T_FOLDER)
    set(T_FOLDER ${name})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${T_FOLDER}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src/${name})
  target_link_libraries(test_${name} PRIVATE lg_${name} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(test_${name} PRIVATE
    LG_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    LG_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # A test that skips (a server program missing) shows as skipped, not as passed.
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
