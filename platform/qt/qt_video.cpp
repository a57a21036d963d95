/*
 * Decides once per process whether video goes as RGB32 through the raster path or as I420 through
 * OpenGL, by probing a throwaway offscreen context, then creates the presenter and registers a
 * renderer factory for that surface format.
 */
#include "platform/qt/qt_video.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/log.h"
#include "platform/qt/qt_video_presenter.h"
#include "platform/qt/qt_video_render.h"

namespace {

// Atomic so CurrentVideoPath can be read from any thread; it stays raster until InstallQtVideo has
// run.
std::atomic<int> g_path{static_cast<int>(VideoPath::kRaster)};
std::once_flag g_once;
QtVideoInfo g_info;

std::string ProbeGlRenderer() {
  QOpenGLContext context;
  // Any failure gives an empty name, which Choose treats as no OpenGL.
  if (!context.create()) return {};
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::string result = name ? name : "";
  context.doneCurrent();
  return result;
}

QtVideoInfo Choose() {
  QtVideoInfo info;
  const char* forced = getenv("ZORVIX_VIDEO_PATH");
  // Returning before the probe means no OpenGL context is created; values other than raster and gl
  // act as unset.
  if (forced && strcmp(forced, "raster") == 0) return info;
  info.gl_renderer = ProbeGlRenderer();
  const bool gl_forced = forced && strcmp(forced, "gl") == 0;
  // Forcing gl still needs a renderer name; a name containing llvmpipe, for example, stays raster
  // unless forced.
  if (!info.gl_renderer.empty() && (gl_forced || !IsSoftwareGlRenderer(info.gl_renderer)))
    info.path = VideoPath::kOpenGl;
  return info;
}

}  // namespace

bool IsSoftwareGlRenderer(const std::string& r) {
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"})
    if (r.find(soft) != std::string::npos) return true;
  return false;
}

QtVideoInfo InstallQtVideo() {
  std::call_once(g_once, [] {
    g_info = Choose();
    g_path = static_cast<int>(g_info.path);
    CreateQtVideoPresenter();
    static QtVideoRenderFactory* factory =
        new QtVideoRenderFactory(g_info.path == VideoPath::kOpenGl ? kSurfaceI420 : kSurfaceRgb32);
    SetVideoRenderFactory(factory);
    LogPrint(LOG_MILESTONE, stdout, "InstallQtVideo", "video on the %s path (OpenGL: %s)\n",
             g_info.path == VideoPath::kOpenGl ? "OpenGL" : "raster",
             g_info.gl_renderer.empty() ? "none" : g_info.gl_renderer.c_str());
  });
  return g_info;
}

VideoPath CurrentVideoPath() { return static_cast<VideoPath>(g_path.load()); }
