# Small helpers shared by every folder's CMakeLists.txt.

function(zorvix_warnings)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endfunction()

macro(zorvix_sanitizers)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endmacro()

# zorvix_library(NAME zorvix_app SOURCES a.cpp b.cpp DEPS zorvix_res ...)
# One static library per folder; the folder's parent is the include root, so code
# includes "base/log.h", "account/quarn_server.h" and so on.
function(zorvix_library)
  cmake_parse_arguments(Z "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${Z_NAME} STATIC ${Z_SOURCES})
  target_include_directories(${Z_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${Z_NAME} PUBLIC ${Z_DEPS} PRIVATE ${Z_PRIVATE_DEPS})
endfunction()

# zorvix_test(NAME test_app LABEL unit SOURCES ... DEPS ... [TIMEOUT s] [REALTIME])
# A GoogleTest executable whose cases are registered one by one with the label
# (unit, integration, gui or e2e), so `ctest -L unit` runs the fast ones alone.
# REALTIME: the cases measure what a sound server plays against the wall
# clock, so they run alone (a test beside them on 2 cores can starve it).
function(zorvix_test)
  cmake_parse_arguments(Z "REALTIME" "NAME;LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT Z_TIMEOUT)
    set(Z_TIMEOUT 120)
  endif()
  add_executable(${Z_NAME} ${Z_SOURCES})
  target_link_libraries(${Z_NAME} PRIVATE ${Z_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${Z_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${Z_NAME}
    PROPERTIES LABELS ${Z_LABEL} TIMEOUT ${Z_TIMEOUT} RUN_SERIAL ${Z_REALTIME}
    DISCOVERY_TIMEOUT 60)
endfunction()

# zorvix_part_library(NAME zorvix_media DEPS zorvix_base)
# A folder shared by several parts: each sub-folder lists its sources in a
# sources.cmake that appends paths (relative to the folder) to PART_SOURCES
# and libraries to PART_DEPS; together they make one library.
macro(zorvix_part_library)
  cmake_parse_arguments(ZP "" "NAME" "DEPS" ${ARGN})
  set(PART_SOURCES)
  set(PART_DEPS)
  file(GLOB parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/sources.cmake)
  foreach(part ${parts})
    include(${part})
  endforeach()
  if(PART_SOURCES)
    zorvix_library(NAME ${ZP_NAME} SOURCES ${PART_SOURCES} DEPS ${ZP_DEPS} ${PART_DEPS})
  endif()
endmacro()

# Adds every sub-folder that has a CMakeLists.txt (tests/, bench/, fuzz/: one per area).
function(zorvix_add_areas)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
