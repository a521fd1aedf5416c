# Paths here are the project's own (PROJECT_SOURCE_DIR, this file's folder),
# so the project also builds inside another one through add_subdirectory.
set(KV_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# One library target per folder: every .cpp in the folder except program
# entry points (*_main.cpp). Tests of a folder live in its tests/ subfolder
# and become one GoogleTest executable "<name>_tests".
function(kv_folder_library name)
  cmake_parse_arguments(A "QT" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  set(has_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    list(APPEND srcs "${KV_CMAKE_DIR}/empty.cpp")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC OFF AUTORCC ON)
  endif()
  kv_folder_tests(${name} DEPS ${A_TEST_DEPS})
endfunction()

function(kv_folder_tests name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  file(GLOB tsrcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h")
  set(has_cpp FALSE)
  foreach(s IN LISTS tsrcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    return()
  endif()
  add_executable(${name}_tests ${tsrcs})
  set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
  target_link_libraries(${name}_tests PRIVATE ${name} ${A_DEPS} kv_testmain)
  target_compile_definitions(${name}_tests PRIVATE
    KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KV_EDID_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/data/edid-corpus"
    KV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  # Test code itself is compiled with -Og: the code under test keeps the
  # build's optimisation, and the long assertion-heavy test files compile in
  # about half the time.
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
    target_compile_options(${name}_tests PRIVATE -Og)
  endif()
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
