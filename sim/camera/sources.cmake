# The simulated cameras (control side and media of each session) and the
# zorvix-sim service that runs them with the P2P server.
list(APPEND PART_SOURCES camera/sim_camera.cpp camera/camera_answers.cpp camera/camera_media.cpp
                         camera/camera_service.cpp)
list(APPEND PART_DEPS zorvix_device zorvix_transport cjson)
