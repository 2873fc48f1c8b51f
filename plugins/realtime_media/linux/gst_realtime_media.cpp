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

// Checked once, at the first use rather than at start-up: starting GStreamer scans its registry, which on a
// first run takes a good part of a second. A missing component then shows as "calls unavailable" instead of a
// call that fails half-way.
const QString &GstRealtimeMedia::unavailable() const
{
    std::call_once(m_checked, [this] {
        m_unavailable = KvGst::unavailableText(QStringLiteral("Calls"), requiredElements());
        if (!m_unavailable.isEmpty())
            qDebug().noquote() << "[MEDIA]" << m_unavailable;
    });
    return m_unavailable;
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
    if (unavailable().isEmpty())
        return std::nullopt;
    return unavailable();
}

QCoro::Task<RealtimeMedia::MicrophoneResult> GstRealtimeMedia::openMicrophone(QObject *parent)
{
    if (!unavailable().isEmpty())
        co_return MicrophoneResult{nullptr, unavailable()};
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
    if (!unavailable().isEmpty()) {
        if (error)
            *error = unavailable();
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
