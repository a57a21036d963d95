// The camera group file (<account>-group.txt) of the configuration folder:
// read into the tree for a few cameras, written back to text, and that text
// read again must give the same text (what we save we can load).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "ui/core/group_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  static const std::vector<std::string> kUuids = {"ZVX0000000001001", "ZVX0000000001002", "u1",
                                                  "u2", "Home"};
  std::string_view text(reinterpret_cast<const char*>(data), size);
  GroupTree tree(fuzz::TempDir(), "fuzz");
  tree.LoadText(text, kUuids);
  std::string saved = tree.Text();
  GroupTree again(fuzz::TempDir(), "fuzz");
  again.LoadText(saved, kUuids);
  if (again.Text() != saved) std::abort();
  return 0;
}
