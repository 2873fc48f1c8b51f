#include "gst_realtime_media.h"

#include "gst_microphone.h"
#include "gst_peer_connection.h"
#include "gst_support.h"
#include "plugin_registry.h"

#include <QDebug>
#include <QPointer>

GstRealtimeMedia::GstRealtimeMedia(QObject *parent)
    : RealtimeMedia(parent)
{
}

QStringList GstRealtimeMedia::requiredElements()
{
    return {QStringLiteral("webrtcbin"),   QStringLiteral("nicesrc"),      QStringLiteral("nicesink"),
            QStringLiteral("dtlssrtpenc"), QStringLiteral("dtlssrtpdec"),  QStringLiteral("srtpenc"),
            QStringLiteral("srtpdec"),     QStringLiteral("rtpbin"),       QStringLiteral("sctpenc"),
            QStringLiteral("sctpdec"),     QStringLiteral("opusenc"),      QStringLiteral("opusdec"),
            QStringLiteral("rtpopuspay"),  QStringLiteral("rtpopusdepay"), QStringLiteral("appsrc"),
            QStringLiteral("appsink"),     QStringLiteral("audioconvert"), QStringLiteral("audioresample"),
            QStringLiteral("volume"),      QStringLiteral("capsfilter"),   QStringLiteral("queue")};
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
        co_return MicrophoneResult{nullptr, QStringLiteral("closed")};
    if (!error.isEmpty() || (parent && !owner)) {
        delete mic.data();
        co_return MicrophoneResult{nullptr, error.isEmpty() ? QStringLiteral("closed") : error};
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
