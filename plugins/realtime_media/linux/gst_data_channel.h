#pragma once

#include "realtime_media.h"

#include "gst_support.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <memory>
#include <vector>

// A webrtcbin data channel; its callbacks are queued onto the owner's thread.
class GstDataChannel : public DataChannel
{
    Q_OBJECT
public:
    // Takes a reference to `channel`.
    GstDataChannel(GstWebRTCDataChannel *channel, QObject *parent);
    ~GstDataChannel() override;

    QString label() const override { return m_label; }
    State state() const override { return m_state; }
    bool sendBinary(const QByteArray &data) override;
    void close() override;

    // Stops delivering anything; the peer connection calls it before it tears down.
    void release();

    void readState();

private:
    void setState(State state);

    GstWebRTCDataChannel *m_channel;
    std::vector<gulong> m_handlers;
    std::shared_ptr<KvGst::OwnerRelay> m_relay;
    QString m_label;
    State m_state = State::Connecting;
};
