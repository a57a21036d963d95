// The skin description (gui.desc): every line read into the model, images
// looked up in the source tree's skin so that the lines naming real images
// get past the image check. The model is then asked what the window asks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "ui/core/skin_desc.h"
#include "ui/core/skin_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  static SkinBitmapLoader loader(ZORVIX_SOURCE_DIR "/res/gui", "en");
  std::string path = fuzz::WriteTempFile("gui.desc", data, size);
  skin::SkinModel model;
  std::vector<std::string> problems;
  (void)skin::LoadDescWith(model, path, loader, &problems);
  (void)model.HitTest({10, 10});
  (void)model.IndexFromId(3002);
  (void)model.FindStatic(0);
  (void)model.FindFont("default");
  return 0;
}
