// A camera thumbnail or a recording's picture as downloaded: any bytes the
// list view may be handed to load (it takes any format the image library
// reads), decoded and scaled to the list's size as the view does.
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  // The image format plug-ins (JPEG among them) are found through the application.
  static int argc = 1;
  static char name[] = "fuzz_thumbnail_image";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
  QImage image = QImage::fromData(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size)));
  // A hostile header may announce a huge picture; the list shows 160 x 90.
  if (!image.isNull() && image.width() <= 8192 && image.height() <= 8192)
    (void)image.scaled(160, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return 0;
}
