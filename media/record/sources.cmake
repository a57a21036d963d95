# Snapshots (libjpeg-turbo) and the names of media files.
pkg_check_modules(RECORD_JPEG REQUIRED IMPORTED_TARGET libjpeg)
list(APPEND PART_SOURCES
  record/snapshot_jpeg.cpp
  record/media_file_name.cpp)
list(APPEND PART_DEPS PkgConfig::RECORD_JPEG)
