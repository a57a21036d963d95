#include "platform/qt/qt_video_render.h"

#include "platform/qt/qt_video_presenter.h"
#include "platform/qt/video_widget.h"

CQtVideoRender::CQtVideoRender(std::shared_ptr<QtVideoWindow> window, SurfaceFormat format)
    : CSurfaceRender(window, format), qt_window_(std::move(window)) {
  // Fully made: the widget's events may reach it from now on.
  qt_window_->ActivateTarget(this);
}

CQtVideoRender::~CQtVideoRender() {
  // Waits for an event being handled on the GUI thread; none comes after.
  qt_window_->SetEventTarget(nullptr);
  CloseSurfaces();
  QtVideoPresenter::Instance()->Forget(this);
  qt_window_->PostToWidget([](VideoWidget* w) { w->ClearPicture(); });
}

void CQtVideoRender::ClearWindow() {
  qt_window_->PostToWidget([](VideoWidget* w) { w->ClearPicture(); });
}

void CQtVideoRender::PictureReady(bool fresh) {
  QtVideoPresenter::Instance()->MarkPending(this, fresh);
}

void CQtVideoRender::SurfaceClosing() { QtVideoPresenter::Instance()->Forget(this); }

bool QtVideoRenderFactory::IsVideoWindow(WindowHandle window) {
  return QtVideoWindow::Find(window) != nullptr;
}

std::unique_ptr<CVideoRenderBase> QtVideoRenderFactory::CreateRender(WindowHandle window) {
  std::shared_ptr<QtVideoWindow> w = QtVideoWindow::Find(window);
  if (!w) return nullptr;
  return std::make_unique<CQtVideoRender>(std::move(w), format_);
}
