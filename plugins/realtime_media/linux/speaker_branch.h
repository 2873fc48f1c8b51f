#pragma once

#include "gst_support.h"

#include <QString>

#include <memory>

// The receiving half of a call: each audio track webrtcbin adds is decoded into the speaker. Its callback runs on
// a streaming thread, because the track must be linked before its first buffer; it only builds elements from the
// connection's fixed settings. With the sink "appsink" the decoded audio goes to the owner through the relay.
namespace SpeakerBranch {

void connectTo(GstElement *webrtc, const QString &speakerSink, const std::shared_ptr<KvGst::OwnerRelay> &relay);

} // namespace SpeakerBranch
