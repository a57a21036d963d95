# The scenario model and loader, the service interface, and the built-in demo
# scenario: sim/scenarios/demo.json embedded as a raw string at configure time.
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)

set(demo_json ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/demo.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${demo_json})
file(READ ${demo_json} demo_text)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/demo_scenario.cpp.tmp
  "// Generated from sim/scenarios/demo.json; do not edit.\n"
  "#include \"sim/scenario/scenario.h\"\n"
  "const char* DemoScenarioText() {\n  return R\"zorvix_demo(${demo_text})zorvix_demo\";\n}\n")
configure_file(${CMAKE_CURRENT_BINARY_DIR}/demo_scenario.cpp.tmp
               ${CMAKE_CURRENT_BINARY_DIR}/demo_scenario.cpp COPYONLY)

list(APPEND PART_SOURCES scenario/scenario.cpp ${CMAKE_CURRENT_BINARY_DIR}/demo_scenario.cpp)
list(APPEND PART_DEPS PkgConfig::CJSON)
