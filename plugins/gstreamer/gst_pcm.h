#pragma once

#include "gst_support.h"
#include "media_completion.h"

#include <QByteArray>
#include <QPointer>
#include <QTimer>

#include <gst/app/gstappsink.h>

#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// Raw PCM out of GStreamer for the media plugins that link gstreamer-app: the read from an appsink, its hand-over
// to the owner, the sink bin of playback, and a microphone's start and what its bus says.
namespace KvGst {

// The next sample of the appsink copied out; null when there is none.
inline QByteArray pullPcm(GstAppSink *sink)
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return {};
    QByteArray pcm;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        pcm = QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return pcm;
}

// Hands every sample of the appsink to `Owner::*Deliver` on the owner's thread.
template<typename Owner, void (Owner::*Deliver)(const QByteArray &)>
void deliverPcm(GstElement *appsink, const std::shared_ptr<OwnerRelay> &relay)
{
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink *sink, gpointer data) -> GstFlowReturn {
        const QByteArray pcm = pullPcm(sink);
        if (!pcm.isNull())
            OwnerRelay::of(data).post<Owner>([pcm](Owner *owner) { (owner->*Deliver)(pcm); });
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, OwnerRelay::hold(relay), &OwnerRelay::releaseData);
}

// A sink bin that hands what reaches it to `Owner::*Deliver` on the owner's thread, as mono 16-bit PCM at `rate`;
// with `sync` at the pace of playback. `convert` puts audioconvert and audioresample before it, for sources whose
// format is not already that.
template<typename Owner, void (Owner::*Deliver)(const QByteArray &)>
GstElement *pcmAppSinkBin(int rate, bool convert, bool sync, const std::shared_ptr<OwnerRelay> &relay)
{
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    GstCaps *raw = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, rate,
                                       "channels", G_TYPE_INT, 1, nullptr);
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    g_object_set(sink, "sync", gboolean(sync), nullptr);
    deliverPcm<Owner, Deliver>(sink, relay);
    GstElement *first = caps;
    if (convert) {
        GstElement *audioConvert = gst_element_factory_make("audioconvert", nullptr);
        GstElement *resample = gst_element_factory_make("audioresample", nullptr);
        gst_bin_add_many(GST_BIN(bin), audioConvert, resample, caps, sink, nullptr);
        gst_element_link_many(audioConvert, resample, caps, sink, nullptr);
        first = audioConvert;
    } else {
        gst_bin_add_many(GST_BIN(bin), caps, sink, nullptr);
        gst_element_link(caps, sink);
    }
    GstPad *pad = gst_element_get_static_pad(first, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
}

// An error or end of stream on a microphone's bus. While the start still waits on `started`, it ends the start
// with the reason, kept in `startError`; false then. After the start: true with the reason in `*failure`, for a
// running capture to stop with.
template<typename Completion>
bool microphoneFails(GstMessageType type, const QString &error, Completion *started, QString &startError,
                     QString *failure)
{
    const QString text = type == GST_MESSAGE_EOS ? u"the microphone stopped"_s : error;
    if (started && !started->isFinished()) {
        startError = text;
        started->finish();
        return false;
    }
    *failure = text;
    return true;
}

// The wait for a microphone's start, for the owner to finish at its first audio (or through microphoneFails). At
// `limit` it ends by itself, with "the microphone delivered no audio" in the owner's `startError` while the owner
// lives.
template<typename Owner>
std::shared_ptr<MediaCompletion> microphoneStart(std::chrono::milliseconds limit, Owner *owner,
                                                 QString Owner::*startError)
{
    auto started = std::shared_ptr<MediaCompletion>(new MediaCompletion, [](MediaCompletion *c) { c->deleteLater(); });
    QTimer::singleShot(limit, started.get(), [started, self = QPointer<Owner>(owner), startError] {
        if (self && !started->isFinished())
            self.data()->*startError = u"the microphone delivered no audio"_s;
        started->finish();
    });
    return started;
}

// Why a microphone's finished start left it without audio; empty when it runs.
inline QString microphoneStartFailure(bool stopped, bool running, const QString &startError)
{
    if (stopped)
        return u"stopped"_s;
    if (!running)
        return startError.isEmpty() ? u"the microphone could not be opened"_s : startError;
    return {};
}

} // namespace KvGst
