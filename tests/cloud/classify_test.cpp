/*
 * Table test for ClassifyStoreError, which maps a storage type, an HTTP status and an XML error
 * body to an error category by reading the text after <Code>. Body wraps a code and a message in a
 * minimal error document.
 */
#include <gtest/gtest.h>

#include "cloud/object_download.h"
#include "cloud/store_signing.h"

namespace {

std::string Body(const char* code, const char* message = "m") {
  return std::string("<?xml version=\"1.0\"?><Error><Code>") + code + "</Code><Message>" + message +
         "</Message></Error>";
}

TEST(ClassifyStoreError, Table) {
  // The cases fix the rules. CS_TYPE_OSS classifies only status 403 and compares codes ignoring
  // case. CS_TYPE_S3 counts AccessDenied as a credentials error only when the message says the
  // token is expired. CS_TYPE_COS reads ExpiredToken only at 400, and RequestTimeTooSkewed at any
  // status.
  struct Case {
    int type;
    int status;
    std::string body;
    int expected;
  } cases[] = {
      {CS_TYPE_OSS, 403, Body("RequestTimeTooSkewed"), CS_ERR_TIME_SKEWED},
      {CS_TYPE_OSS, 403, Body("InvalidAccessKeyId"), CS_ERR_CREDENTIALS},
      {CS_TYPE_OSS, 403, Body("SignatureDoesNotMatch"), CS_ERR_CREDENTIALS},
      {CS_TYPE_OSS, 403, Body("SecurityTokenExpired"), CS_ERR_CREDENTIALS},
      {CS_TYPE_OSS, 403, Body("AccessDenied"), CS_ERR_ACCESS_DENIED},
      {CS_TYPE_OSS, 403, Body("accessdenied"), CS_ERR_ACCESS_DENIED},         // case is ignored
      {CS_TYPE_OSS, 400, Body("RequestTimeTooSkewed"), CS_ERR_UNCLASSIFIED},  // 403 only
      {CS_TYPE_OSS, 404, Body("NoSuchKey"), CS_ERR_UNCLASSIFIED},
      {CS_TYPE_S3, 403, Body("AccessDenied"), CS_ERR_UNCLASSIFIED},
      {CS_TYPE_S3, 403, Body("AccessDenied", "the secret token is expired"), CS_ERR_CREDENTIALS},
      {CS_TYPE_S3, 403, Body("SecurityTokenExpired"), CS_ERR_CREDENTIALS},
      {CS_TYPE_S3, 403, Body("RequestTimeTooSkewed"), CS_ERR_TIME_SKEWED},
      {CS_TYPE_COS, 400, Body("ExpiredToken"), CS_ERR_CREDENTIALS},
      {CS_TYPE_COS, 403, Body("ExpiredToken"), CS_ERR_UNCLASSIFIED},
      {CS_TYPE_COS, 403, Body("AccessDenied"), CS_ERR_CREDENTIALS},
      {CS_TYPE_COS, 403, Body("InvalidAccessKeyId"), CS_ERR_CREDENTIALS},
      {CS_TYPE_COS, 403, Body("SignatureDoesNotMatch"), CS_ERR_CREDENTIALS},
      {CS_TYPE_COS, 403, Body("RequestTimeTooSkewed"), CS_ERR_TIME_SKEWED},
      {CS_TYPE_COS, 400, Body("RequestTimeTooSkewed"), CS_ERR_TIME_SKEWED},  // any status
      {CS_TYPE_COS, 404, Body("NoSuchKey"), CS_ERR_UNCLASSIFIED},
      {CS_TYPE_OSS, 403, "<html>Forbidden</html>", CS_ERR_UNCLASSIFIED},  // no <Code>
      {CS_TYPE_OSS, 403, "<Code>AccessDenied extra</Code>",
       CS_ERR_ACCESS_DENIED},  // ends at a blank
      {CS_TYPE_OSS, 403, "<Code>", CS_ERR_UNCLASSIFIED},
  };
  // A body without <Code>, or with nothing after it, is unclassified; the code ends at the first
  // blank, so "AccessDenied extra" still counts as AccessDenied.
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyStoreError(c.type, c.status, c.body), c.expected)
        << "type " << c.type << " status " << c.status << " " << c.body;
  }
}

}  // namespace
