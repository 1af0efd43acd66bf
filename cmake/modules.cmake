# Helpers that keep each module's build rules inside its own folder.

# Adds every folder below DIR that holds a CMakeLists.txt; a folder without one is searched
# further down. A module's own nested modules are added by yomibi_library.
function(yomibi_add_subdirectories dir)
  if(IS_ABSOLUTE ${dir})
    set(path ${dir})
  else()
    set(path ${CMAKE_SOURCE_DIR}/${dir})
  endif()
  if(EXISTS ${path}/CMakeLists.txt AND NOT path STREQUAL CMAKE_SOURCE_DIR)
    add_subdirectory(${path})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true ${path}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND NOT child MATCHES "/(node_modules|CMakeFiles)$")
      yomibi_add_subdirectories(${child})
    endif()
  endforeach()
endfunction()

# The folders below the calling one that are modules of their own (hold a CMakeLists.txt).
function(yomibi_nested_modules out)
  file(GLOB_RECURSE lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(dirs "")
  foreach(l ${lists})
    get_filename_component(d ${l} DIRECTORY)
    if(NOT d MATCHES "/node_modules/")
      list(APPEND dirs ${d})
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# Sources below the calling folder, without those of nested modules; adds the nested modules.
function(yomibi_own_sources out)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  yomibi_nested_modules(nested)
  foreach(d ${nested})
    list(FILTER sources EXCLUDE REGEX "^${d}/")
  endforeach()
  # Add only the outermost nested modules; they add their own.
  foreach(d ${nested})
    set(outer TRUE)
    foreach(o ${nested})
      if(NOT o STREQUAL d AND d MATCHES "^${o}/")
        set(outer FALSE)
      endif()
    endforeach()
    if(outer)
      add_subdirectory(${d})
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# yomibi_library(NAME [DEPS ...]): a static library of every .cpp below the calling folder.
function(yomibi_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  yomibi_own_sources(sources)
  if(NOT sources)
    # Headers only (or not written yet): still a target others can link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# yomibi_test(NAME [DEPS ...]): a GoogleTest executable of every .cpp in the calling folder.
function(yomibi_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "YOMIBI_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# yomibi_bench(NAME [DEPS ...]): a Google Benchmark executable of every .cpp in the calling folder.
# The debug build compiles them so a broken benchmark shows in `make test`; `make bench` runs
# the release build of each.
function(yomibi_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
