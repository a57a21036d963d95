// VideoGlView: the OpenGL drawing of a VideoWidget, used only when the
// OpenGL renderer is hardware. The I420 surface goes into three one-byte
// textures (row length = pitch); a fragment shader converts with the same
// full-range BT.601 coefficients as the raster conversion; the source
// rectangle becomes the texture coordinates, so zoom costs nothing. The
// navigator is the whole picture again in its corner, with a white frame.
// GUI thread only.
#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

#include "platform/qt/video_widget.h"

class VideoGlView : public QOpenGLWidget, protected QOpenGLFunctions {
 public:
  explicit VideoGlView(QWidget* parent);
  ~VideoGlView() override;

  void ShowPicture(PresentedPicture picture);
  bool AwaitingPaint() const { return picture_.fresh; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void Upload(VideoSurface& s);
  void DrawQuad(const VideoRect& dest, const VideoRect& src, int pic_w, int pic_h);

  PresentedPicture picture_;
  QOpenGLShaderProgram program_;
  GLuint textures_[3] = {0, 0, 0};
  int tex_width_ = 0, tex_height_ = 0;
  bool ready_ = false;
};
