# The simulated object stores (OSS, S3-compatible, COS) and the ".data" files
# they serve, made from the cameras' clips.
find_package(OpenSSL REQUIRED)
pkg_check_modules(STORE_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
list(APPEND PART_SOURCES store/store_credentials.cpp store/store_protocol.cpp
                         store/data_writer.cpp store/object_store.cpp)
list(APPEND PART_DEPS PkgConfig::STORE_HTTPLIB OpenSSL::Crypto)
