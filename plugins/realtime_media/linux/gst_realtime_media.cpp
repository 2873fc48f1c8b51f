#include "gst_realtime_media.h"

#include "gst_microphone.h"
#include "gst_peer_connection.h"
#include "gst_support.h"
#include "plugin_registry.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

GstRealtimeMedia::GstRealtimeMedia(QObject *parent)
    : RealtimeMedia(parent)
{
}

QStringList GstRealtimeMedia::requiredElements()
{
    return {u"webrtcbin"_s,   u"nicesrc"_s,      u"nicesink"_s,
            u"dtlssrtpenc"_s, u"dtlssrtpdec"_s,  u"srtpenc"_s,
            u"srtpdec"_s,     u"rtpbin"_s,       u"sctpenc"_s,
            u"sctpdec"_s,     u"opusenc"_s,      u"opusdec"_s,
            u"rtpopuspay"_s,  u"rtpopusdepay"_s, u"appsrc"_s,
            u"appsink"_s,     u"audioconvert"_s, u"audioresample"_s,
            u"volume"_s,      u"capsfilter"_s,   u"queue"_s};
}

std::optional<QString> GstRealtimeMedia::unavailableReason() const
{
    if (m_availability.reason().isEmpty())
        return std::nullopt;
    return m_availability.reason();
}

QCoro::Task<RealtimeMedia::MicrophoneResult> GstRealtimeMedia::openMicrophone(QObject *parent)
{
    if (!m_availability.reason().isEmpty())
        co_return MicrophoneResult{nullptr, m_availability.reason()};
    QPointer<QObject> owner(parent);
    QPointer<GstMicrophone> mic = new GstMicrophone(m_source, nullptr);
    const QString error = co_await mic->start(microphoneStartLimit);
    if (!mic)
        co_return MicrophoneResult{nullptr, u"closed"_s};
    if (!error.isEmpty() || (parent && !owner)) {
        delete mic.data();
        co_return MicrophoneResult{nullptr, error.isEmpty() ? u"closed"_s : error};
    }
    mic->setParent(owner.data());
    co_return MicrophoneResult{mic.data(), {}};
}

PeerConnection *GstRealtimeMedia::createPeerConnection(const PeerConnectionConfig &config, QObject *parent,
                                                       QString *error)
{
    if (!m_availability.reason().isEmpty()) {
        if (error)
            *error = m_availability.reason();
        return nullptr;
    }
    auto *pc = new GstPeerConnection(config, m_sink, this, parent);
    if (!pc->init(error)) {
        delete pc;
        return nullptr;
    }
    return pc;
}

KESTRIVEL_PLUGIN_REGISTER void KvRealtimeMediaPluginRegister(KvPluginRegistrar *registrar)
{
    PluginRegistry::registerWith(registrar, new GstRealtimeMedia());
}
