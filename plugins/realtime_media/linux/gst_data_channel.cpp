/*
 * Wraps a WebRTC data channel as a QObject: what GStreamer signals on its own threads is copied,
 * posted through the relay and handled on the owner's thread. State is not taken from a signal's
 * arguments; each state signal leads to readState(), which reads the channel again, and setState()
 * emits real changes only. release() ends all this for good, and a null m_channel then makes the
 * other calls return early.
 */
#include "gst_data_channel.h"

namespace {

DataChannel::State fromReadyState(GstWebRTCDataChannelState s)
{
    switch (s) {
    case GST_WEBRTC_DATA_CHANNEL_STATE_OPEN:
        return DataChannel::State::Open;
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSING:
        return DataChannel::State::Closing;
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED:
        return DataChannel::State::Closed;
    default:
        return DataChannel::State::Connecting;
    }
}

void onOpenOrClose(GstWebRTCDataChannel *, gpointer data)
{
    // One opening raises both notify::ready-state and on-open; the second read finds the same
    // state and setState() drops it.
    KvGst::OwnerRelay::of(data).post<GstDataChannel>([](GstDataChannel *c) { c->readState(); });
}

} // namespace

GstDataChannel::GstDataChannel(GstWebRTCDataChannel *channel, QObject *parent)
    : DataChannel(parent)
    , m_channel(GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel)))
    , m_relay(std::make_shared<KvGst::OwnerRelay>(this))
{
    gchar *label = nullptr;
    g_object_get(m_channel, "label", &label, nullptr);
    m_label = QString::fromUtf8(label);
    g_free(label);

    auto stateChanged = +[](GObject *, GParamSpec *, gpointer data) {
        KvGst::OwnerRelay::of(data).post<GstDataChannel>([](GstDataChannel *c) { c->readState(); });
    };
    // The bytes belong to the emitter and last only for the callback, so they are copied before
    // the post. Null bytes give an empty message.
    auto messageData = +[](GstWebRTCDataChannel *, GBytes *bytes, gpointer data) {
        gsize size = 0;
        const auto *raw = static_cast<const char *>(bytes ? g_bytes_get_data(bytes, &size) : nullptr);
        QByteArray copy(raw, qsizetype(size));
        KvGst::OwnerRelay::of(data).post<GstDataChannel>([copy](GstDataChannel *c) {
            // Detaching stops new posts only; a message queued before release() still arrives here
            // and is dropped by this test.
            if (c->m_channel)
                Q_EMIT c->binaryMessage(copy);
        });
    };
    auto messageString = +[](GstWebRTCDataChannel *, gchar *text, gpointer data) {
        QString copy = QString::fromUtf8(text);
        KvGst::OwnerRelay::of(data).post<GstDataChannel>([copy](GstDataChannel *c) {
            if (c->m_channel)
                Q_EMIT c->textMessage(copy);
        });
    };
    m_handlers = {
        KvGst::connectRelayed(m_channel, "notify::ready-state", G_CALLBACK(stateChanged), m_relay),
        KvGst::connectRelayed(m_channel, "on-open", G_CALLBACK(onOpenOrClose), m_relay),
        KvGst::connectRelayed(m_channel, "on-close", G_CALLBACK(onOpenOrClose), m_relay),
        KvGst::connectRelayed(m_channel, "on-message-data", G_CALLBACK(messageData), m_relay),
        KvGst::connectRelayed(m_channel, "on-message-string", G_CALLBACK(messageString), m_relay),
    };
    // The channel may have opened before the handlers were in place.
    readState();
}

GstDataChannel::~GstDataChannel()
{
    release();
}

void GstDataChannel::readState()
{
    if (!m_channel)
        return;
    GstWebRTCDataChannelState s = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
    g_object_get(m_channel, "ready-state", &s, nullptr);
    setState(fromReadyState(s));
}

void GstDataChannel::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

bool GstDataChannel::sendBinary(const QByteArray &data)
{
    if (!m_channel || m_state != State::Open)
        return false;
    GBytes *bytes = g_bytes_new(data.constData(), gsize(data.size()));
    GError *error = nullptr;
    const gboolean ok = gst_webrtc_data_channel_send_data_full(m_channel, bytes, &error);
    g_bytes_unref(bytes);
    if (error)
        g_error_free(error);
    return ok;
}

void GstDataChannel::close()
{
    if (!m_channel || m_state == State::Closed || m_state == State::Closing)
        return;
    gst_webrtc_data_channel_close(m_channel);
    // Closing is reported at once; Closed follows when the channel's own state signal is read, or
    // on release().
    setState(State::Closing);
}

void GstDataChannel::release()
{
    m_relay->detach();
    if (!m_channel)
        return;
    for (gulong id : m_handlers)
        g_signal_handler_disconnect(m_channel, id);
    m_handlers.clear();
    gst_object_unref(m_channel);
    m_channel = nullptr;
    // m_channel is null before the signal goes out, so a slot that calls sendBinary() or close()
    // gets the early return. As the destructor runs this too, stateChanged(Closed) may be emitted
    // during destruction.
    if (m_state != State::Closed) {
        m_state = State::Closed;
        Q_EMIT stateChanged(m_state);
    }
}
