/*
 * Talkback start optionally creates a capture and refuses a session that already has a talk
 * target. It then starts talk on the session, links a G.711A target to the capture and the
 * session, and mutes the session. Stop undoes these steps from the capture backwards.
 */
#include "device/talkback.h"

#include "device/p2p_client.h"
#include "media/av_types.h"

int CTalkback::Start(CP2pClient* client) { return Begin(client, true); }

int CTalkback::StartWithoutCapture(CP2pClient* client) { return Begin(client, false); }

int CTalkback::Begin(CP2pClient* client, bool with_capture) {
  if (target_ || capture_ || client == nullptr) return -1;
  if (with_capture) {
    capture_ = CTalkCapture::CreateCapture();
    if (!capture_) return -1;
  }
  if (client->GetTalkTarget() != nullptr) {
    capture_.reset();
    return -1;
  }
  if (int rc = client->StartTalk(); rc < 0) {  // a non-negative result is success
    capture_.reset();
    return rc;
  }
  auto target = std::make_unique<CP2pAudioTarget>(client, CODEC_G711A);
  // On failure, the talk start is undone with StopTalk. The target is freed when its local
  // unique_ptr leaves scope.
  if (capture_ && !capture_->AddTarget(target.get())) {
    client->StopTalk();
    capture_.reset();
    return -1;
  }
  client->SetTalkTarget(target.get());
  client->SetSoundOff();
  target_ = std::move(target);
  return 0;
}

void CTalkback::Stop() {
  if (!target_) {
    capture_.reset();
    return;
  }
  CP2pClient* client = target_->client();
  if (capture_) capture_->RemoveTarget(target_.get());
  capture_.reset();  // joins the capture thread: nothing sends any more
  // The session's talk target is cleared before target_ is freed, so the session never points at a
  // destroyed target.
  client->SetTalkTarget(nullptr);
  target_.reset();
  client->StopTalk();
  client->SetSoundOn();
}
