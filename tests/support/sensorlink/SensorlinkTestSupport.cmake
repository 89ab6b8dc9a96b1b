# The simulated sensor module (and 2025 glove) as a library for tests: the
# sensor library's own, which also build without the rest of the program, and
# the glove drivers'.
if(NOT TARGET korvel_sensorlink_test_support)
    find_package(nlohmann_json 3 REQUIRED)
    file(GLOB KORVEL_SENSORLINK_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
    list(FILTER KORVEL_SENSORLINK_SIM_SOURCES EXCLUDE REGEX ".*/SimulatorMain\\.cpp$")
    add_library(korvel_sensorlink_test_support STATIC ${KORVEL_SENSORLINK_SIM_SOURCES})
    target_include_directories(korvel_sensorlink_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(korvel_sensorlink_test_support PUBLIC korvel_sensorlink nlohmann_json::nlohmann_json
                                                         PRIVATE korvel_warnings)
endif()
