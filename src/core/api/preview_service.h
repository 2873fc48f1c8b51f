#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <optional>

class ApiClient;

// The fetch of one address's preview: pending until the service answered; then the reply map, or none.
class PreviewFetch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool pending READ pending NOTIFY finished)
public:
    using QObject::QObject;

    bool pending() const { return m_pending; }
    const std::optional<QVariantMap> &result() const { return m_result; }

    void finish(std::optional<QVariantMap> result);

Q_SIGNALS:
    void finished();

private:
    bool m_pending = true;
    std::optional<QVariantMap> m_result;
};

// Link previews built by the service, asked for at most once per address per run: every card of an address
// shares the one fetch, and a failed one stays failed until the program starts again.
class PreviewService
{
public:
    static constexpr std::chrono::seconds timeout{12};

    // Set by the state when it is made, before any screen shows a card.
    static void setApi(ApiClient *api);
    static ApiClient *api();

    // The stored fetch of `url`, or a new one; never null, owned by the service.
    static PreviewFetch *fetch(const QString &url);
};
