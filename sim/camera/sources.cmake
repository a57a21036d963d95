# The simulated cameras' control side (one SimCamera per scenario camera).
list(APPEND PART_SOURCES camera/sim_camera.cpp camera/camera_answers.cpp)
list(APPEND PART_DEPS zorvix_device zorvix_transport cjson)
