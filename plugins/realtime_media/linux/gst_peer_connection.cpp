/*
 * Runs one call on a GStreamer pipeline around webrtcbin, with init() first. Offers, answers and
 * descriptions are asynchronous: create() and apply() hand webrtcbin a promise, onPromise() turns
 * its reply into a DescriptionResult, and deliverStep() carries that to the owner's thread, where
 * the waiting coroutine resumes. Other callbacks go there through the relay. The microphone is
 * linked once, before an offer is made or an audio offer is applied, and remote candidates wait
 * until a remote description is set. close() is final: it stops the pipeline and ends the open
 * steps with "closed".
 */
#include "gst_peer_connection.h"

#include "gst_data_channel.h"
#include "gst_microphone.h"
#include "gst_realtime_media.h"
#include "log.h"
#include "sdp_text.h"
#include "speaker_branch.h"

#include <gst/app/gstappsrc.h>
#include <gst/sdp/sdp.h>

using namespace Qt::Literals::StringLiterals;

// One asynchronous request in progress. The coroutine and the promise's context share it; m_steps
// holds only weak references. `result` must be written before `done` finishes, because the
// coroutine reads it as soon as it resumes.
struct GstPeerConnection::Step
{
    std::shared_ptr<MediaCompletion> done;
    DescriptionResult result;
};

// The owner-thread ends of the webrtcbin callbacks.
struct GstPeerConnectionCallbacks
{
    static void candidate(GstPeerConnection *pc, int mLineIndex, const QString &text)
    {
        pc->emitCandidate(mLineIndex, text);
    }
    static void states(GstPeerConnection *pc, int connection, int ice, int gathering)
    {
        pc->setStates(connection, ice, gathering);
    }
    static void remoteChannel(GstPeerConnection *pc, GstWebRTCDataChannel *channel)
    {
        pc->adoptRemoteChannel(channel);
    }
};

namespace {

// Travels with the promise as its user data and is deleted by the promise's notify. `field` names
// the reply field that holds the new description, such as "offer"; null means that no description
// is expected, as in apply().
struct PromiseContext
{
    std::shared_ptr<void> step; // GstPeerConnection::Step, opaque here
    const char *field = nullptr;
    void (*deliver)(const std::shared_ptr<void> &step, DescriptionResult result) = nullptr;
};

GstWebRTCSDPType sdpType(const QString &type)
{
    if (type == u"answer")
        return GST_WEBRTC_SDP_TYPE_ANSWER;
    if (type == u"pranswer")
        return GST_WEBRTC_SDP_TYPE_PRANSWER;
    if (type == u"rollback")
        return GST_WEBRTC_SDP_TYPE_ROLLBACK;
    return GST_WEBRTC_SDP_TYPE_OFFER;
}

QString sdpText(const GstWebRTCSessionDescription *description)
{
    if (!description || !description->sdp)
        return {};
    gchar *text = gst_sdp_message_as_text(description->sdp);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

GstElement *make(const char *factory)
{
    return gst_element_factory_make(factory, nullptr);
}

// Runs when the promise is replied to, interrupted or expired, so the wait returns at once. With a
// field, a reply that lacks the description is an error; without one, an absent reply is success,
// and the result goes out with an empty error.
void onPromise(GstPromise *promise, gpointer data)
{
    auto *context = static_cast<PromiseContext *>(data);
    DescriptionResult result;
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        result.error = u"the step was interrupted"_s;
    } else if (const GstStructure *reply = gst_promise_get_reply(promise)) {
        if (gst_structure_has_field(reply, "error")) {
            GError *error = nullptr;
            gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
            result.error = KvGst::takeError(error);
        } else if (context->field) {
            GstWebRTCSessionDescription *description = nullptr;
            gst_structure_get(reply, context->field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
            if (description) {
                result.description = SessionDescription{
                    QString::fromUtf8(gst_webrtc_sdp_type_to_string(description->type)), sdpText(description)};
                gst_webrtc_session_description_free(description);
            } else {
                result.error = u"no description was made"_s;
            }
        }
    } else if (context->field) {
        result.error = u"no description was made"_s;
    }
    context->deliver(context->step, std::move(result));
}

void onIceCandidate(GstElement *, guint mLineIndex, gchar *candidate, gpointer data)
{
    const QString text = QString::fromUtf8(candidate);
    KvGst::OwnerRelay::of(data).post<GstPeerConnection>(
        [mLineIndex, text](GstPeerConnection *pc) { GstPeerConnectionCallbacks::candidate(pc, int(mLineIndex), text); });
}

void onStateNotify(GstElement *webrtc, GParamSpec *, gpointer data)
{
    gint connection = 0, ice = 0, gathering = 0;
    g_object_get(webrtc, "connection-state", &connection, "ice-connection-state", &ice, "ice-gathering-state",
                 &gathering, nullptr);
    KvGst::OwnerRelay::of(data).post<GstPeerConnection>([connection, ice, gathering](GstPeerConnection *pc) {
        GstPeerConnectionCallbacks::states(pc, connection, ice, gathering);
    });
}

void onDataChannel(GstElement *, GstWebRTCDataChannel *channel, gpointer data)
{
    // The shared_ptr holds a reference until the queued call has run or been dropped, so the
    // channel outlives this signal. The wrapper made in adoptRemoteChannel() takes its own.
    std::shared_ptr<GstWebRTCDataChannel> held(GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel)),
                                               [](GstWebRTCDataChannel *c) { gst_object_unref(c); });
    KvGst::OwnerRelay::of(data).post<GstPeerConnection>(
        [held](GstPeerConnection *pc) { GstPeerConnectionCallbacks::remoteChannel(pc, held.get()); });
}

} // namespace

GstPeerConnection::GstPeerConnection(const PeerConnectionConfig &config, const QString &speakerSink,
                                     GstRealtimeMedia *media, QObject *parent)
    : PeerConnection(parent)
    , m_config(config)
    , m_speakerSink(speakerSink)
    , m_media(media)
    , m_relay(std::make_shared<KvGst::OwnerRelay>(this))
{
}

GstPeerConnection::~GstPeerConnection()
{
    m_relay->detach();
    close();
}

bool GstPeerConnection::init(QString *error)
{
    m_pipeline = gst_pipeline_new("call");
    m_webrtc = make("webrtcbin");
    if (!m_pipeline || !m_webrtc) {
        // Until gst_bin_add() nothing else owns the element, so it is freed here; later the
        // pipeline owns it and m_webrtc is only a borrowed pointer.
        if (m_webrtc)
            gst_object_unref(m_webrtc);
        m_webrtc = nullptr;
        KvGst::disposePipeline(m_pipeline);
        if (error)
            *error = u"webrtcbin is missing"_s;
        return false;
    }
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);

    int bundle = GST_WEBRTC_BUNDLE_POLICY_BALANCED;
    if (m_config.bundlePolicy == PeerConnectionConfig::BundlePolicy::MaxBundle)
        bundle = GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE;
    else if (m_config.bundlePolicy == PeerConnectionConfig::BundlePolicy::MaxCompat)
        bundle = GST_WEBRTC_BUNDLE_POLICY_MAX_COMPAT;
    g_object_set(m_webrtc, "bundle-policy", bundle, "ice-transport-policy",
                 m_config.iceTransportPolicy == PeerConnectionConfig::TransportPolicy::Relay
                     ? GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY
                     : GST_WEBRTC_ICE_TRANSPORT_POLICY_ALL,
                 nullptr);
    bool haveStun = false;
    for (const IceServer &server : m_config.iceServers) {
        for (const QString &url : server.urls) {
            const QString uri = SdpText::webrtcbinUri(url, server.username, server.credential);
            if (uri.startsWith(u"stun")) {
                // webrtcbin takes a single STUN server: the first one listed.
                if (!haveStun)
                    g_object_set(m_webrtc, "stun-server", uri.toUtf8().constData(), nullptr);
                haveStun = true;
            } else if (uri.startsWith(u"turn")) {
                gboolean added = FALSE;
                g_signal_emit_by_name(m_webrtc, "add-turn-server", uri.toUtf8().constData(), &added);
            }
        }
    }
    GstObject *ice = nullptr;
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        // No UPnP port mapping: WebRTC does not ask the user's router to open ports, and the discovery it needs
        // would multicast on every interface.
        GObject *nice = nullptr;
        // Both properties are looked up before use: GObject warns about unknown names, and not
        // every ICE agent class has them.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
            g_object_get(ice, "agent", &nice, nullptr);
        if (nice) {
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(nice), "upnp"))
                g_object_set(nice, "upnp", FALSE, nullptr);
            g_object_unref(nice);
        }
        for (const QString &address : m_config.hostAddresses) {
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", address.toUtf8().constData(), &added);
        }
        gst_object_unref(ice);
    }

    SpeakerBranch::connectTo(m_webrtc, m_speakerSink, m_relay);
    KvGst::connectRelayed(m_webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), m_relay);
    KvGst::connectRelayed(m_webrtc, "notify::connection-state", G_CALLBACK(onStateNotify), m_relay);
    KvGst::connectRelayed(m_webrtc, "notify::ice-connection-state", G_CALLBACK(onStateNotify), m_relay);
    KvGst::connectRelayed(m_webrtc, "notify::ice-gathering-state", G_CALLBACK(onStateNotify), m_relay);
    KvGst::connectRelayed(m_webrtc, "on-data-channel", G_CALLBACK(onDataChannel), m_relay);
    KvGst::watchBus(m_pipeline, m_relay, &GstPeerConnection::onBusMessage);

    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        KvGst::disposePipeline(m_pipeline);
        m_webrtc = nullptr;
        if (error)
            *error = u"the call pipeline did not start"_s;
        return false;
    }
    return true;
}

MediaError GstPeerConnection::addStream(LocalAudioStream *stream)
{
    if (m_closed)
        return u"closed"_s;
    auto *mic = qobject_cast<GstMicrophone *>(stream);
    if (!mic)
        return u"not a stream of this media engine"_s;
    if (m_stream)
        return u"a stream was already added"_s;
    m_stream = mic;
    return std::nullopt;
}

// Builds the sending branch: raw audio from appsrc through a queue, the Opus encoder and the RTP
// payloader into a webrtcbin sink pad. Having nothing to link, whether already linked, without a
// stream or with a stopped one, counts as success, so a call without a microphone can go on. The
// payload type comes from the remote offer or is the default, and must be the same in the
// payloader and in the caps.
bool GstPeerConnection::linkAudio(int payloadType, QString *error)
{
    if (m_audioLinked || !m_stream || m_stream->isStopped())
        return true;
    GstElement *src = make("appsrc");
    GstElement *queue = make("queue");
    GstElement *convert = make("audioconvert");
    GstElement *resample = make("audioresample");
    GstElement *encode = make("opusenc");
    GstElement *pay = make("rtpopuspay");
    GstElement *filter = make("capsfilter");
    GstCaps *raw = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT,
                                       GstMicrophone::sampleRate, "channels", G_TYPE_INT, 1, "layout",
                                       G_TYPE_STRING, "interleaved", nullptr);
    // The microphone pushes buffers without timestamps, so do-timestamp makes appsrc stamp them
    // with this pipeline's running time on arrival.
    g_object_set(src, "caps", raw, "format", GST_FORMAT_TIME, "is-live", TRUE, "do-timestamp", TRUE, nullptr);
    gst_caps_unref(raw);
    // Bounds the delay: leaky 2 (downstream) drops the oldest audio once 200 ms are waiting. At
    // 48000 Hz mono S16LE that is 9600 samples or 19200 bytes.
    g_object_set(queue, "max-size-time", guint64(200 * GST_MSECOND), "leaky", 2, nullptr);
    gst_util_set_object_arg(G_OBJECT(encode), "audio-type", "voice");
    g_object_set(pay, "pt", guint(payloadType), nullptr);
    GstCaps *rtp = gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name",
                                       G_TYPE_STRING, "OPUS", "payload", G_TYPE_INT, payloadType, "clock-rate",
                                       G_TYPE_INT, 48000, nullptr);
    g_object_set(filter, "caps", rtp, nullptr);

    gst_bin_add_many(GST_BIN(m_pipeline), src, queue, convert, resample, encode, pay, filter, nullptr);
    if (!gst_element_link_many(src, queue, convert, resample, encode, pay, filter, nullptr)) {
        gst_caps_unref(rtp);
        if (error)
            *error = u"the audio encoder could not be linked"_s;
        return false;
    }
    GstPad *sink = gst_element_request_pad_simple(m_webrtc, "sink_%u");
    GstPad *out = gst_element_get_static_pad(filter, "src");
    const bool linked = sink && gst_pad_link(out, sink) == GST_PAD_LINK_OK;
    gst_object_unref(out);
    if (sink) {
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_object_get(sink, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            // This is the transceiver behind the requested sink pad. SENDRECV lets the same media
            // line also carry the other side's audio, and the codec preferences pin it to Opus
            // with the chosen payload number.
            g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
                         "codec-preferences", rtp, nullptr);
            gst_object_unref(transceiver);
        }
        gst_object_unref(sink);
    }
    gst_caps_unref(rtp);
    if (!linked) {
        if (error)
            *error = u"the audio track could not be added"_s;
        return false;
    }
    // The pipeline is already playing, so the new elements must be brought to its state. Going
    // from filter back to src readies each receiver before the element that feeds it.
    for (GstElement *e : {filter, pay, encode, resample, convert, queue, src})
        gst_element_sync_state_with_parent(e);
    // This reference keeps the appsrc valid for the detach() in close(). Attaching comes after the
    // linking, as buffers can arrive from the capture thread from then on.
    m_audioSource = GST_ELEMENT(gst_object_ref(src));
    m_stream->attach(GST_APP_SRC(src));
    m_audioLinked = true;
    return true;
}

DataChannel *GstPeerConnection::createDataChannel(const QString &label)
{
    if (m_closed || !m_webrtc)
        return nullptr;
    GstWebRTCDataChannel *channel = nullptr;
    GstStructure *options = gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
    g_signal_emit_by_name(m_webrtc, "create-data-channel", label.toUtf8().constData(), options, &channel);
    gst_structure_free(options);
    if (!channel)
        return nullptr;
    auto *wrapped = new GstDataChannel(channel, this);
    gst_object_unref(channel);
    m_channels.append(wrapped);
    return wrapped;
}

void GstPeerConnection::adoptRemoteChannel(GstWebRTCDataChannel *channel)
{
    if (m_closed)
        return;
    // The wrapper reads the state while it is constructed, before a slot can be connected, so a
    // receiver of dataChannelOpened must ask state() for the current value.
    auto *wrapped = new GstDataChannel(channel, this);
    m_channels.append(wrapped);
    Q_EMIT dataChannelOpened(wrapped);
}

std::shared_ptr<GstPeerConnection::Step> GstPeerConnection::newStep()
{
    auto step = std::make_shared<Step>();
    // The last reference may be dropped on a GStreamer thread when the promise's context is
    // deleted; deleteLater() leaves the deletion to the completion's own thread.
    step->done = std::shared_ptr<MediaCompletion>(new MediaCompletion, [](MediaCompletion *c) { c->deleteLater(); });
    std::erase_if(m_steps, [](const std::weak_ptr<Step> &s) { return s.expired(); });
    m_steps.push_back(step);
    return step;
}

// Uses nothing but the step, which the coroutine frame holds, so it can end even if the connection
// is deleted during the wait.
QCoro::Task<DescriptionResult> GstPeerConnection::await(std::shared_ptr<Step> step)
{
    co_await step->done->wait();
    co_return step->result;
}

namespace {

// Posts to the completion's thread directly, not through the relay. The lambda holds the step, so
// `done` lives until the call runs. close() may have finished the step with "closed" by then, and
// that first result stands.
template<typename StepT>
void deliverStep(const std::shared_ptr<void> &opaque, DescriptionResult result)
{
    auto step = std::static_pointer_cast<StepT>(opaque);
    MediaCompletion *done = step->done.get();
    QMetaObject::invokeMethod(
        done,
        [step, result = std::move(result)]() mutable {
            if (step->done->isFinished())
                return;
            step->result = std::move(result);
            step->done->finish();
        },
        Qt::QueuedConnection);
}

} // namespace

QCoro::Task<DescriptionResult> GstPeerConnection::create(const char *action, const char *field)
{
    if (m_closed)
        co_return DescriptionResult{std::nullopt, u"closed"_s};
    auto step = newStep();
    auto *context = new PromiseContext{step, field, &deliverStep<Step>};
    GstPromise *promise = gst_promise_new_with_change_func(
        onPromise, context, [](gpointer data) { delete static_cast<PromiseContext *>(data); });
    g_signal_emit_by_name(m_webrtc, action, nullptr, promise);
    // webrtcbin keeps its own reference to the promise, so ours is dropped right away; the context
    // lives until the promise is freed.
    gst_promise_unref(promise);
    co_return co_await await(step);
}

QCoro::Task<DescriptionResult> GstPeerConnection::createOffer()
{
    if (!m_closed) {
        QString error;
        // The audio branch must be linked before the offer is made, or the offer would not
        // describe the microphone's track.
        if (!linkAudio(defaultOpusPayloadType, &error))
            co_return DescriptionResult{std::nullopt, error};
    }
    co_return co_await create("create-offer", "offer");
}

QCoro::Task<DescriptionResult> GstPeerConnection::createAnswer()
{
    co_return co_await create("create-answer", "answer");
}

QCoro::Task<MediaError> GstPeerConnection::apply(const char *action, SessionDescription description)
{
    if (m_closed)
        co_return u"closed"_s;
    GstSDPMessage *sdp = nullptr;
    if (gst_sdp_message_new_from_text(description.sdp.toUtf8().constData(), &sdp) != GST_SDP_OK || !sdp) {
        if (sdp)
            gst_sdp_message_free(sdp);
        co_return u"the session description cannot be read"_s;
    }
    // The new description takes ownership of `sdp`, so freeing `desc` below frees both; only the
    // parse failure above frees `sdp` itself.
    GstWebRTCSessionDescription *desc = gst_webrtc_session_description_new(sdpType(description.type), sdp);
    auto step = newStep();
    auto *context = new PromiseContext{step, nullptr, &deliverStep<Step>};
    GstPromise *promise = gst_promise_new_with_change_func(
        onPromise, context, [](gpointer data) { delete static_cast<PromiseContext *>(data); });
    g_signal_emit_by_name(m_webrtc, action, desc, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(desc);
    const DescriptionResult result = co_await await(step);
    if (!result.error.isEmpty())
        co_return result.error;
    co_return std::nullopt;
}

QCoro::Task<MediaError> GstPeerConnection::setLocalDescription(SessionDescription description)
{
    co_return co_await apply("set-local-description", std::move(description));
}

QCoro::Task<MediaError> GstPeerConnection::setRemoteDescription(SessionDescription description)
{
    if (!m_closed && description.type == u"offer" && description.sdp.contains(u"m=audio")) {
        QString error;
        // The offer's own Opus payload number is used, so that the RTP sent matches what was
        // offered. Linking before the description is applied lets webrtcbin pair this transceiver
        // with the offered audio line.
        if (!linkAudio(SdpText::opusPayloadType(description.sdp, defaultOpusPayloadType), &error))
            co_return error;
    }
    // The text is copied because `description` is moved away below. The connection may be deleted
    // during the wait, so members are touched only after `self` is checked.
    const QString sdp = description.sdp;
    QPointer<GstPeerConnection> self(this);
    const MediaError error = co_await apply("set-remote-description", std::move(description));
    if (!self || error)
        co_return error;
    // m_remoteSet must be true before the waiting candidates are applied, or addIceCandidate()
    // would queue them again; m_remoteSdp must be in place for looking up their sdpMid.
    m_remoteSet = true;
    m_remoteSdp = sdp;
    applyPendingCandidates();
    co_return std::nullopt;
}

MediaError GstPeerConnection::addIceCandidate(const IceCandidate &candidate)
{
    if (m_closed)
        return u"closed"_s;
    if (candidate.candidate.trimmed().isEmpty())
        return u"empty candidate"_s;
    if (!m_remoteSet) {
        m_pendingRemote.append(candidate);
        return std::nullopt;
    }
    int index = candidate.sdpMLineIndex.value_or(-1);
    if (index < 0 && candidate.sdpMid)
        index = SdpText::mLineOf(m_remoteSdp, *candidate.sdpMid);
    if (index < 0)
        index = 0;
    QString text = candidate.candidate.trimmed();
    if (text.startsWith(u"a="))
        text.remove(0, 2);
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(index), text.toUtf8().constData());
    return std::nullopt;
}

void GstPeerConnection::applyPendingCandidates()
{
    const QList<IceCandidate> pending = std::exchange(m_pendingRemote, {});
    for (const IceCandidate &c : pending)
        addIceCandidate(c);
}

std::optional<SessionDescription> GstPeerConnection::localDescription() const
{
    if (!m_webrtc)
        return std::nullopt;
    GstWebRTCSessionDescription *description = nullptr;
    g_object_get(m_webrtc, "local-description", &description, nullptr);
    if (!description)
        return std::nullopt;
    SessionDescription result{QString::fromUtf8(gst_webrtc_sdp_type_to_string(description->type)),
                              sdpText(description)};
    gst_webrtc_session_description_free(description);
    return result;
}

MediaError GstPeerConnection::restartIce()
{
    // webrtcbin restarts ICE only through a new offer and answer, which the call's signalling does not carry.
    return u"ICE restart needs a renegotiation"_s;
}

void GstPeerConnection::close()
{
    if (m_closed)
        return;
    // Set first, so that a slot calling back during the teardown returns early. The microphone is
    // then detached to stop the capture thread pushing here, the channels are released while the
    // pipeline still exists, and the pipeline goes last.
    m_closed = true;
    if (m_stream && m_audioSource)
        m_stream->detach(GST_APP_SRC(m_audioSource));
    for (const QPointer<GstDataChannel> &channel : std::as_const(m_channels))
        if (channel)
            channel->release();
    KvGst::disposePipeline(m_pipeline);
    m_webrtc = nullptr;
    if (m_audioSource) {
        gst_object_unref(m_audioSource);
        m_audioSource = nullptr;
    }
    for (const std::weak_ptr<Step> &weak : m_steps) {
        // With the pipeline gone a reply may not come, so open steps are ended here and their
        // coroutines return "closed".
        if (auto step = weak.lock(); step && !step->done->isFinished()) {
            step->result = DescriptionResult{std::nullopt, u"closed"_s};
            step->done->finish();
        }
    }
    m_steps.clear();
    m_state = State::Closed;
    Q_EMIT closed();
}

void GstPeerConnection::deliverSpeakerSamples(const QByteArray &pcm)
{
    if (!m_closed && m_media)
        m_media->deliverSpeakerSamples(pcm, GstMicrophone::sampleRate);
}

void GstPeerConnection::emitCandidate(int mLineIndex, const QString &candidate)
{
    if (m_closed || candidate.isEmpty())
        return;
    IceCandidate c;
    c.candidate = candidate;
    c.sdpMLineIndex = mLineIndex;
    // The sdpMid comes from the current local description; without one it is left unset and the
    // receiver has just the line index.
    if (const auto local = localDescription())
        c.sdpMid = SdpText::midOf(local->sdp, mLineIndex);
    Q_EMIT localCandidate(c);
}

void GstPeerConnection::setStates(int connection, int ice, int gathering)
{
    if (m_closed)
        return;
    // Clamping keeps an unexpected number inside the enum, so 3 for gathering becomes 2. The casts
    // hold only while these enumerators are numbered in webrtcbin's order.
    const auto newGathering = IceGatheringState(std::clamp(gathering, 0, 2));
    const auto newIce = IceConnectionState(std::clamp(ice, 0, 6));
    const auto newState = State(std::clamp(connection, 0, 5));
    if (newGathering != m_gatheringState) {
        m_gatheringState = newGathering;
        Q_EMIT iceGatheringStateChanged(newGathering);
    }
    // A slot of the signal just emitted may have called close(), after which no further state must
    // be reported.
    if (m_closed)
        return;
    if (newIce != m_iceState) {
        m_iceState = newIce;
        Q_EMIT iceConnectionStateChanged(newIce);
    }
    if (m_closed)
        return;
    if (newState != m_state) {
        m_state = newState;
        Q_EMIT connectionStateChanged(newState);
    }
}

void GstPeerConnection::onBusMessage(GstMessageType type, const QString &error)
{
    // End-of-stream is ignored. An error does not tear the pipeline down: the state becomes Failed
    // and closing is left to the owner. A further error while Failed is logged but not signalled.
    if (m_closed || type != GST_MESSAGE_ERROR)
        return;
    qCDebug(lcCalls).noquote() << "[MEDIA] call pipeline:" << error;
    if (m_state != State::Failed) {
        m_state = State::Failed;
        Q_EMIT connectionStateChanged(State::Failed);
    }
}
