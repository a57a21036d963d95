/*
 * Draws I420 pictures in an OpenGL widget: each plane goes to its own one-channel texture, a
 * fragment shader converts to RGB, and quads are drawn for the destination and, when zoomed, the
 * navigator. ShowPicture stores the presenter's picture; paintGL reports a used-up fresh picture,
 * uploads, draws and overlays the zoom frame.
 */
#include "platform/qt/video_gl_view.h"

#include <QPainter>
#include <utility>

#include "platform/qt/qt_video_presenter.h"

namespace {

const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 texcoord;
varying vec2 uv;
void main() {
  uv = texcoord;
  gl_Position = vec4(position, 0.0, 1.0);
})";

// Full-range BT.601, the coefficients of the raster conversion's tables.
const char* kFragmentShader = R"(
varying vec2 uv;
uniform sampler2D tex_y;
uniform sampler2D tex_u;
uniform sampler2D tex_v;
void main() {
  float y = texture2D(tex_y, uv).r;
  float u = texture2D(tex_u, uv).r - 0.501961;
  float v = texture2D(tex_v, uv).r - 0.501961;
  gl_FragColor = vec4(y + 1.402 * v, y - 0.34414 * u - 0.71414 * v, y + 1.772 * u, 1.0);
})";

#ifndef GL_R8
#define GL_R8 0x8229
#endif
#ifndef GL_RED
#define GL_RED 0x1903
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

QRect ToQRect(const VideoRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

VideoGlView::VideoGlView(QWidget* parent) : QOpenGLWidget(parent) {}

VideoGlView::~VideoGlView() {
  if (!ready_) return;
  makeCurrent();
  glDeleteTextures(3, textures_);
  doneCurrent();
}

void VideoGlView::ShowPicture(PresentedPicture picture) {
  picture_ = std::move(picture);
  update();
}

void VideoGlView::initializeGL() {
  initializeOpenGLFunctions();
  program_.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
  program_.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
  // Bound before link so locations 0 and 1 match the arrays DrawQuad sets.
  program_.bindAttributeLocation("position", 0);
  program_.bindAttributeLocation("texcoord", 1);
  // When linking fails ready_ stays false and paintGL only clears to black.
  ready_ = program_.link();
  glGenTextures(3, textures_);
  for (GLuint t : textures_) {
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
}

void VideoGlView::Upload(VideoSurface& s) {
  VideoSurfaceLock locked(s);
  const int w = s.Width(), h = s.Height();
  // Planes lie Y, then U, then V, chroma at half pitch: for 641x361 with pitch 704, chroma is
  // 321x181, U starts at 361*704 and V 181*352 bytes later.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  const int pitch = locked.pitch();
  const uint8_t* planes[3] = {
      locked.bits(), locked.bits() + static_cast<size_t>(h) * pitch,
      locked.bits() + static_cast<size_t>(h) * pitch + static_cast<size_t>(ch) * (pitch / 2)};
  const int widths[3] = {w, cw, cw}, heights[3] = {h, ch, ch},
            pitches[3] = {pitch, pitch / 2, pitch / 2};
  // Storage is reallocated only when the size changes; otherwise the texels are replaced in place.
  const bool realloc = w != tex_width_ || h != tex_height_;
  // Alignment 1 because odd plane widths give rows that are not multiples of four bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int i = 0; i < 3; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures_[i]);
    // Each texel is one byte, so a row length equal to the pitch skips the padding at row ends.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitches[i]);
    if (realloc)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, widths[i], heights[i], 0, GL_RED, GL_UNSIGNED_BYTE,
                   planes[i]);
    else
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, widths[i], heights[i], GL_RED, GL_UNSIGNED_BYTE,
                      planes[i]);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  tex_width_ = w;
  tex_height_ = h;
}

void VideoGlView::DrawQuad(const VideoRect& dest, const VideoRect& src, int pic_w, int pic_h) {
  const float W = static_cast<float>(width()), H = static_cast<float>(height());
  // Widget pixels to clip space with y flipped: in an 800-wide widget dest.left 100 gives
  // 2*100/800 - 1 = -0.75.
  const float x0 = 2.0f * dest.left / W - 1, x1 = 2.0f * dest.right / W - 1;
  const float y0 = 1 - 2.0f * dest.top / H, y1 = 1 - 2.0f * dest.bottom / H;
  const float u0 = float(src.left) / pic_w, u1 = float(src.right) / pic_w;
  const float v0 = float(src.top) / pic_h, v1 = float(src.bottom) / pic_h;
  // Strip order top-left, top-right, bottom-left, bottom-right; texture row 0 is the picture's
  // top, so v needs no flip.
  const GLfloat pos[] = {x0, y0, x1, y0, x0, y1, x1, y1};
  const GLfloat tex[] = {u0, v0, u1, v0, u0, v1, u1, v1};
  program_.enableAttributeArray(0);
  program_.enableAttributeArray(1);
  program_.setAttributeArray(0, GL_FLOAT, pos, 2);
  program_.setAttributeArray(1, GL_FLOAT, tex, 2);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  program_.disableAttributeArray(0);
  program_.disableAttributeArray(1);
}

void VideoGlView::paintGL() {
  // This pass uses up a new picture: the presenter may hand the next one.
  if (std::exchange(picture_.fresh, false)) QtVideoPresenter::Instance()->WidgetPainted();
  const qreal dpr = devicePixelRatioF();
  glViewport(0, 0, static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const VideoGeometry& g = picture_.geometry;
  if (!ready_ || !picture_.surface || picture_.surface->Format() != kVideoSurfaceI420 ||
      g.dest.Empty() || g.src.Empty())
    return;
  VideoSurface& s = *picture_.surface;
  Upload(s);
  program_.bind();
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, textures_[i]);
  }
  program_.setUniformValue("tex_y", 0);
  program_.setUniformValue("tex_u", 1);
  program_.setUniformValue("tex_v", 2);
  DrawQuad(g.dest, g.src, s.Width(), s.Height());
  if (g.zoomed && !g.navigator.Empty())
    DrawQuad(g.navigator, {0, 0, s.Width(), s.Height()}, s.Width(), s.Height());
  program_.release();
  // Program released and unit 0 restored before QPainter draws in the same context.
  glActiveTexture(GL_TEXTURE0);
  if (g.zoomed && !g.zoom_frame.Empty()) {
    QPainter p(this);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    // Shrunk by one so the 1-pixel outline stays inside: zoom_frame 10,10 to 110,60 becomes a
    // 99x49 QRect whose outline covers columns 10 to 109.
    p.drawRect(ToQRect(g.zoom_frame).adjusted(0, 0, -1, -1));
  }
}
