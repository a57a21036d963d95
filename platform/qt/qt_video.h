// Setting up Qt video for the process: which drawing path the widgets use,
// the presenter, and the renderer factory through which CVideoDecDDraw draws
// into VideoWidgets.
#pragma once

#include <string>

enum class VideoPath {
  kRaster,  // RGB32 surfaces scaled with libyuv and drawn with QPainter
  kOpenGl,  // I420 surfaces as textures, converted by a shader
};

struct QtVideoInfo {
  VideoPath path = VideoPath::kRaster;
  std::string gl_renderer;  // GL_RENDERER of the probe, empty without OpenGL
};

// GUI thread, after the QApplication exists and before the first VideoWidget.
// Chooses the path once: OpenGL only when the OpenGL renderer is hardware
// (software rasterisers cost about three times the CPU of the raster path);
// $ZORVIX_VIDEO_PATH=raster or gl forces one. Creates the presenter and
// registers the renderer factory. Later calls return the first choice.
QtVideoInfo InstallQtVideo();

// The path chosen by InstallQtVideo (raster before it).
VideoPath CurrentVideoPath();

// True for the names of software OpenGL renderers (llvmpipe, softpipe, ...).
bool IsSoftwareGlRenderer(const std::string& gl_renderer);
