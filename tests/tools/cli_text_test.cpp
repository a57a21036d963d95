// Names from the network reach the terminal with their control characters
// escaped: what is printed holds none, and plain text is left as it is.
#include "tools/cli_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CliPrintableTest, ControlCharactersAreEscaped) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Front Door", "Front Door"},
      {"Garten \xC3\xBC", "Garten \xC3\xBC"},  // UTF-8 stays
      {"\x1B[2J\x1B[HFake", "\\x1B[2J\\x1B[HFake"},
      {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
      {std::string("n\0ul", 4), "n\\x00ul"},
      {"del\x7F", "del\\x7F"},
      {"back\\x41", "back\\\\x41"},  // an escape in the name cannot pass for ours
  };
  for (const auto& c : cases) EXPECT_EQ(CliPrintable(c.in), c.out) << c.out;
}

}  // namespace
