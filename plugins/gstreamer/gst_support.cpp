/*
 * Start-up, element checks and pipeline teardown for GStreamer code, with errors handed back as
 * text. init() runs the start-up once per process and missingElements() goes through it, so a
 * check also works as the first GStreamer call. Signal and bus callbacks hold a shared reference
 * to the relay, given back when the signal handler is removed or when disposePipeline() clears the
 * bus handler.
 */
#include "gst_support.h"

#include "log.h"

#include <QDebug>

#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace KvGst {

bool init(QString *error)
{
    // A failed start is kept, not retried: each later call returns the same false and the same
    // text.
    static std::once_flag once;
    static bool ok = false;
    static QString failure;
    std::call_once(once, [] {
        GError *e = nullptr;
        ok = gst_init_check(nullptr, nullptr, &e);
        if (!ok)
            failure = takeError(e);
    });
    if (!ok && error)
        *error = failure;
    return ok;
}

QStringList missingElements(const QStringList &names)
{
    QStringList missing;
    if (!init()) {
        missing = names;
        return missing;
    }
    for (const QString &name : names) {
        GstElementFactory *factory = gst_element_factory_find(name.toUtf8().constData());
        if (!factory)
            missing << name;
        else
            gst_object_unref(factory);
    }
    return missing;
}

const QString &Availability::reason() const
{
    std::call_once(m_once, [this] {
        m_reason = unavailableText(m_what, m_elements());
        if (!m_reason.isEmpty())
            qCDebug(lcCalls).noquote() << m_tag << m_reason;
    });
    return m_reason;
}

QString unavailableText(const QString &what, const QStringList &names)
{
    QString startError;
    if (!init(&startError))
        return u"%1 unavailable: the media framework did not start (%2)"_s.arg(what, startError);
    const QStringList missing = missingElements(names);
    if (missing.isEmpty())
        return {};
    return u"%1 unavailable: missing media elements: %2"_s.arg(what, missing.join(u", "_s));
}

// The returned bin has a floating reference, which gst_bin_add() takes over; a caller that does
// not add it must unref it.
GstElement *binFromDescription(const QString &description, QString *error)
{
    GError *e = nullptr;
    GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &e);
    if (e) {
        if (error)
            *error = takeError(e);
        else
            g_error_free(e);
        if (bin)
            gst_object_unref(bin);
        return nullptr;
    }
    if (!bin && error)
        *error = u"cannot build \"%1\""_s.arg(description);
    return bin;
}

QString takeError(GError *error)
{
    if (!error)
        return u"unknown error"_s;
    const QString text = QString::fromUtf8(error->message);
    g_error_free(error);
    return text;
}

gulong connectRelayed(gpointer instance, const char *signal, GCallback handler, const std::shared_ptr<OwnerRelay> &relay)
{
    return g_signal_connect_data(instance, signal, handler, OwnerRelay::hold(relay), &OwnerRelay::release,
                                 GConnectFlags(0));
}

void disposePipeline(GstElement *&pipeline)
{
    if (!pipeline)
        return;
    // Going to NULL first ends the streaming threads, so no callback is running when the bus
    // handler and its data are freed. The change waits for those threads and so must not be made
    // from one of them.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    pipeline = nullptr;
}

} // namespace KvGst
