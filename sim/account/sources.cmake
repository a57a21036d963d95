# The simulated account service (cpp-httplib on loopback) and its thumbnails.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)

list(APPEND PART_SOURCES account/account_service.cpp account/account_replies.cpp
                         account/thumbnail.cpp)
list(APPEND PART_DEPS PkgConfig::HTTPLIB PkgConfig::JPEG)
