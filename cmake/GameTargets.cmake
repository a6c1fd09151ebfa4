# game_library(NAME DIR <dir> [EXCLUDE <regex>] [DEPS <targets...>])
# A static library made of every .cpp below DIR, so that adding a source file needs no edit here.
# A folder with no sources yet becomes an interface library that still carries its dependencies.
function(game_library name)
  cmake_parse_arguments(GL "" "DIR;EXCLUDE" "DEPS" ${ARGN})
  if(NOT GL_DIR)
    set(GL_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${GL_DIR}/*.cpp ${GL_DIR}/*.c)
  if(GL_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${GL_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${GL_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${GL_DEPS})
  endif()
endfunction()

# game_test(NAME DIR <dir> DEPS <targets...> [PROPERTIES <ctest properties...>])
# One GoogleTest program made of every .cpp in DIR (not below it); its tests are listed to CTest
# one by one so that `ctest -j` spreads them over the cores. PROPERTIES go to each of them.
function(game_test name)
  cmake_parse_arguments(GT "" "DIR" "DEPS;PROPERTIES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${GT_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${GT_DEPS} test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    MARZOL_BIN_DIR="${MARZOL_BIN_DIR}"
    MARZOL_DATA_DIR="${MARZOL_DATA_DIR}"
    MARZOL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ${GT_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
endfunction()
