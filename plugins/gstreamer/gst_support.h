#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gst/gst.h>

#include <memory>
#include <mutex>

// What the media plugins share: GStreamer start-up, the element check and the hand-over of callbacks.
namespace KvGst {

// Initialises GStreamer once; false with `error` when it cannot start.
bool init(QString *error = nullptr);
// The element factories of `names` that this installation lacks.
QStringList missingElements(const QStringList &names);
// The reason a component cannot work: "<what> unavailable: missing media elements: a, b", or "" when all exist.
QString unavailableText(const QString &what, const QStringList &names);

// Whether a component's media elements are installed, checked once at its first use rather than at start-up:
// starting GStreamer scans its registry, which on a first run takes a good part of a second, and the first frame
// would wait for it. A missing element then shows as the component being unavailable, logged once
// under `tag` in the calls category.
class Availability
{
public:
    Availability(QString what, QStringList (*elements)(), const char *tag)
        : m_what(std::move(what))
        , m_elements(elements)
        , m_tag(tag)
    {
    }
    // "" when everything is there, else `unavailableText` of the missing elements.
    const QString &reason() const;

private:
    QString m_what;
    QStringList (*m_elements)();
    const char *m_tag;
    mutable std::once_flag m_once;
    mutable QString m_reason;
};

// A bin built from an element description, with ghost pads for its unlinked pads; null with `error` set.
GstElement *binFromDescription(const QString &description, QString *error);
// The text of a GLib error, freeing it.
QString takeError(GError *error);

// Carries GStreamer callbacks, which arrive on streaming threads, to the thread of the object that owns the
// pipeline. The owner detaches in its destructor before anything else; posts after that are dropped, and events
// already queued go with the owner.
class OwnerRelay
{
public:
    explicit OwnerRelay(QObject *owner)
        : m_owner(owner)
    {
    }

    template<typename Owner, typename F>
    void post(F &&f)
    {
        std::lock_guard lock(m_mutex);
        if (!m_owner)
            return;
        QObject *owner = m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, f = std::forward<F>(f)]() mutable { f(static_cast<Owner *>(owner)); },
            Qt::QueuedConnection);
    }

    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }

    // User data for GLib callbacks: keeps the relay alive for as long as the connection exists.
    static gpointer hold(const std::shared_ptr<OwnerRelay> &relay) { return new std::shared_ptr<OwnerRelay>(relay); }
    static void release(gpointer data, GClosure * = nullptr) { delete static_cast<std::shared_ptr<OwnerRelay> *>(data); }
    static void releaseData(gpointer data) { release(data); }
    static OwnerRelay &of(gpointer data) { return **static_cast<std::shared_ptr<OwnerRelay> *>(data); }

private:
    std::mutex m_mutex;
    QObject *m_owner;
};

// Connects a GLib signal whose handler receives the relay as user data.
gulong connectRelayed(gpointer instance, const char *signal, GCallback handler, const std::shared_ptr<OwnerRelay> &relay);

// Sends errors and end-of-stream (and any other message `types` name) posted on the pipeline's bus to
// `onMessage`, queued on the owner's thread. `onMessage` gets the message type and, for errors, the error text.
template<typename Owner>
void watchBus(GstElement *pipeline, const std::shared_ptr<OwnerRelay> &relay,
              void (Owner::*onMessage)(GstMessageType, const QString &),
              GstMessageType types = GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))
{
    struct Watch
    {
        std::shared_ptr<OwnerRelay> relay;
        void (Owner::*handler)(GstMessageType, const QString &);
        GstMessageType types;
    };
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer data) -> GstBusSyncReply {
            auto *watch = static_cast<Watch *>(data);
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            // Extended types reuse the low bits, so they never match the mask.
            if ((type & GST_MESSAGE_EXTENDED) == 0 && (type & watch->types) != 0) {
                QString text;
                if (type == GST_MESSAGE_ERROR) {
                    GError *error = nullptr;
                    gst_message_parse_error(message, &error, nullptr);
                    text = takeError(error);
                }
                auto handler = watch->handler;
                watch->relay->template post<Owner>([handler, type, text](Owner *owner) { (owner->*handler)(type, text); });
            }
            // A dropped message is the handler's to free; each one holds its source, so a kept one keeps the
            // whole pipeline (and its bus's socket pair) alive.
            gst_message_unref(message);
            return GST_BUS_DROP;
        },
        new Watch{relay, onMessage, GstMessageType(types | GST_MESSAGE_ERROR | GST_MESSAGE_EOS)},
        [](gpointer data) { delete static_cast<Watch *>(data); });
    gst_object_unref(bus);
}

// Stops a pipeline and drops the reference; null is accepted.
void disposePipeline(GstElement *&pipeline);

} // namespace KvGst
