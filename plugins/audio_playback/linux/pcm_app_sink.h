/*
 * Builds a GStreamer bin that ends playback in an appsink, so the program receives the samples
 * itself. Audio enters through the bin's ghost pad, passes the optional converters and the caps
 * filter, and reaches the new_sample callback on a streaming thread. There it is copied, and the
 * relay posts the copy to the owner.
 */
#pragma once

#include "gst_support.h"

#include <QByteArray>

#include <gst/app/gstappsink.h>

#include <memory>

namespace KvGst {

// A sink bin that hands what is played back to `Owner::*Deliver` on the owner's thread, as mono 16-bit PCM at
// `rate`, at the pace of playback. `convert` puts audioconvert and audioresample before it, for sources whose
// format is not already that.
template<typename Owner, void (Owner::*Deliver)(const QByteArray &)>
GstElement *pcmAppSinkBin(int rate, bool convert, const std::shared_ptr<OwnerRelay> &relay)
{
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    // One sample takes two bytes here, so at a rate of 44100 a second of audio is 88200 bytes.
    GstCaps *raw = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, rate,
                                       "channels", G_TYPE_INT, 1, nullptr);
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    g_object_set(sink, "sync", TRUE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink *appsink, gpointer data) -> GstFlowReturn {
        GstSample *sample = gst_app_sink_pull_sample(appsink);
        if (!sample)
            return GST_FLOW_OK;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // This constructor copies the bytes, which the posted call needs because the buffer is
            // unmapped before it runs.
            QByteArray pcm(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
            gst_buffer_unmap(buffer, &map);
            OwnerRelay::of(data).post<Owner>([pcm](Owner *owner) { (owner->*Deliver)(pcm); });
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    };
    // The appsink copies the callback struct, so a local one will do, and calls releaseData when
    // it lets go of the held relay.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, OwnerRelay::hold(relay), &OwnerRelay::releaseData);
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

} // namespace KvGst
