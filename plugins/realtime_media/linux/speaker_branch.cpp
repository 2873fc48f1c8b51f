#include "speaker_branch.h"

#include "gst_microphone.h"
#include "gst_peer_connection.h"
#include "log.h"

#include "gst_pcm.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace SpeakerBranch {

namespace {

// What the streaming-thread callback needs; immutable once the pipeline runs.
struct Context
{
    std::shared_ptr<KvGst::OwnerRelay> relay;
    QString speakerSink;
};

GstElement *make(const char *factory)
{
    return gst_element_factory_make(factory, nullptr);
}

GstElement *buildSpeaker(const Context &context, QString *error)
{
    if (context.speakerSink == u"appsink")
        return KvGst::pcmAppSinkBin<GstPeerConnection, &GstPeerConnection::deliverSpeakerSamples>(
            GstMicrophone::sampleRate, false, false, context.relay);
    const QString description = context.speakerSink.isEmpty() ? u"autoaudiosink"_s : context.speakerSink;
    return KvGst::binFromDescription(description, error);
}

// Runs on a streaming thread: the received track must be linked before its first buffer comes.
void onPadAdded(GstElement *webrtc, GstPad *pad, gpointer data)
{
    const auto &context = *static_cast<Context *>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    const gchar *encoding = s ? gst_structure_get_string(s, "encoding-name") : nullptr;
    const bool opus = encoding && g_ascii_strcasecmp(encoding, "OPUS") == 0;
    gst_caps_unref(caps);

    GstElement *pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
    if (!pipeline)
        return;
    GstElement *queue = make("queue");
    GstElement *tail = nullptr;
    if (opus) {
        QString error;
        GstElement *speaker = buildSpeaker(context, &error);
        if (!speaker) {
            qCDebug(lcCalls).noquote() << "[MEDIA] speaker:" << error;
            speaker = make("fakesink");
        }
        GstElement *depay = make("rtpopusdepay");
        GstElement *decode = make("opusdec");
        GstElement *convert = make("audioconvert");
        GstElement *resample = make("audioresample");
        gst_bin_add_many(GST_BIN(pipeline), queue, depay, decode, convert, resample, speaker, nullptr);
        gst_element_link_many(queue, depay, decode, convert, resample, speaker, nullptr);
        for (GstElement *e : {speaker, resample, convert, decode, depay})
            gst_element_sync_state_with_parent(e);
    } else {
        tail = make("fakesink");
        gst_bin_add_many(GST_BIN(pipeline), queue, tail, nullptr);
        gst_element_link(queue, tail);
        gst_element_sync_state_with_parent(tail);
    }
    gst_element_sync_state_with_parent(queue);
    GstPad *sinkPad = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_object_unref(pipeline);
}

} // namespace

void connectTo(GstElement *webrtc, const QString &speakerSink, const std::shared_ptr<KvGst::OwnerRelay> &relay)
{
    g_signal_connect_data(webrtc, "pad-added", G_CALLBACK(onPadAdded), new Context{relay, speakerSink},
                          [](gpointer data, GClosure *) { delete static_cast<Context *>(data); }, GConnectFlags(0));
}

} // namespace SpeakerBranch
