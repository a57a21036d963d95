// Loading the transfer library at run time.
#include "account/curl_library.h"

#include <gtest/gtest.h>

namespace {

TEST(CurlLibraryTest, LoadsTheNineEntryPoints) {
  CurlFunctions table{};
  std::string error;
  ASSERT_TRUE(LoadCurlFunctions(kCurlLibraryFile, &table, &error)) << error;
  EXPECT_NE(table.global_init, nullptr);
  EXPECT_NE(table.slist_free_all, nullptr);
  EXPECT_EQ(&Curl(), &Curl());  // one process-wide table
}

TEST(CurlLibraryTest, MissingFileIsNamed) {
  CurlFunctions table{};
  std::string error;
  EXPECT_FALSE(LoadCurlFunctions("libzorvix-missing.so.9", &table, &error));
  EXPECT_NE(error.find("libzorvix-missing.so.9"), std::string::npos) << error;
  // A library without the entry points names the first one missing.
  EXPECT_FALSE(LoadCurlFunctions("libm.so.6", &table, &error));
  EXPECT_NE(error.find("curl_global_init"), std::string::npos) << error;
}

}  // namespace
