/*
 * Keeps one VideoSurface of the chosen format, sized by OpenSurfaces and held behind
 * surface_mutex_; Draw converts the given planes into the locked surface, then announces the
 * picture with PictureReady. Callers take a shared_ptr copy, so a surface in use stays alive while
 * another thread closes it.
 */
#include "media/render/surface_render.h"

CSurfaceRender::CSurfaceRender(std::shared_ptr<IVideoWindow> window, SurfaceFormat format)
    : CVideoRenderBase(std::move(window), false), format_(format) {}

// Subclasses close in their own destructor (SurfaceClosing is theirs); this
// one only frees what is left.
CSurfaceRender::~CSurfaceRender() {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  surface_.reset();
}

std::shared_ptr<VideoSurface> CSurfaceRender::Surface() const {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  return surface_;
}

int CSurfaceRender::OpenSurfaces(int width, int height) {
  // Opening over an open surface closes it first, so SurfaceClosing runs before it is replaced; a
  // failed Create then leaves no surface.
  CloseSurfaces();
  std::shared_ptr<VideoSurface> s = VideoSurface::Create(format_, width, height);
  if (!s) return -1;
  std::lock_guard<std::mutex> lock(surface_mutex_);
  surface_ = std::move(s);
  return 0;
}

void CSurfaceRender::CloseSurfaces() {
  // With nothing open, SurfaceClosing is not called; it runs before the reset, without
  // surface_mutex_ held.
  if (!Surface()) return;
  SurfaceClosing();
  std::lock_guard<std::mutex> lock(surface_mutex_);
  surface_.reset();
}

int CSurfaceRender::Draw(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v,
                         int chroma_stride, int display_mode) {
  // -1: not opened; -9: no surface; -3: conversion failed; in each case PictureReady is not
  // called.
  if (!opened_) return -1;
  std::shared_ptr<VideoSurface> s = Surface();
  if (!s) return -9;
  {
    VideoSurfaceLock locked(*s);
    // The picture size is the surface's own size, set at OpenSurfaces, not anything from the
    // caller.
    const YuvSource src{y, u, v, luma_stride, chroma_stride, s->Width(), s->Height()};
    if (!ConvertFast(src, format_, locked.bits(), locked.pitch())) return -3;
  }
  // Runs after the lock's scope ends, so the surface is unlocked before the picture is announced.
  PictureReady();
  return 0;
}
