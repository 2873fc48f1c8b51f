#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class AppState;
class PageHost;

// The navigation family of AppState: the shown channel, tab and list filter, the selected conversation, the
// information panel and the pane's page stack; the ways in from elsewhere (a direct chat, the AI bot, a
// conversation named by id, deep links and QR texts) and the Escape key.
class Navigation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Channel channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(bool isWa READ isWa NOTIFY channelChanged)
    Q_PROPERTY(Tab tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(Filter filter READ filter NOTIFY filterChanged)
    Q_PROPERTY(bool infoOpen READ infoOpen NOTIFY infoOpenChanged)
    // 0 for none.
    Q_PROPERTY(int selectedId READ selectedIdOrZero NOTIFY selectedIdChanged)

public:
    enum class Channel { Kestrivel, WhatsApp };
    Q_ENUM(Channel)
    enum class Tab { Chats, Status, Contacts, Calls, Settings };
    Q_ENUM(Tab)
    // Which rows of its channel's list the conversation list shows.
    enum class Filter { All, Unread, Fav, Groups, Lan };
    Q_ENUM(Filter)

    static constexpr QRgb defaultPageBackground = 0xFFF2F3F7;

    explicit Navigation(AppState &root);

    Channel channel() const { return m_channel; }
    bool isWa() const { return m_channel == Channel::WhatsApp; }
    Tab tab() const { return m_tab; }
    Filter filter() const { return m_filter; }
    bool infoOpen() const { return m_infoOpen; }
    const std::optional<int> &selectedId() const { return m_selectedId; }
    int selectedIdOrZero() const { return m_selectedId.value_or(0); }

    // The pages closed; another tab notifies.
    Q_INVOKABLE void setTab(Navigation::Tab tab);
    // Another channel drops the selection; the WhatsApp channel loads its list and the link's state.
    Q_INVOKABLE void setChannel(Navigation::Channel channel);
    // Also shows the chats tab.
    Q_INVOKABLE void setFilter(Navigation::Filter filter);
    Q_INVOKABLE void toggleInfo();
    Q_INVOKABLE void closeInfo();
    // Closes the top pushed page, else the information panel, else the selection.
    Q_INVOKABLE void clearSelection();
    // Back to the stack's first page.
    Q_INVOKABLE void closePages();

    // Steps of other families, each with its own signal and without the root's notification (the caller
    // notifies): the tab or channel shown, the selection set, and a conversation selected (the information
    // panel closes for another one, the pages close).
    void showTab(Tab tab);
    void showChannel(Channel channel);
    void setSelection(std::optional<int> id);
    void showSelection(int id);

    // Pushes a page onto the pane's stack and gives the value it was closed with; none at once while the stack
    // does not exist.
    QCoro::Task<std::optional<QVariant>> openPage(QVariant page, QColor bg = QColor::fromRgba(defaultPageBackground));
    template<typename T>
    QCoro::Task<std::optional<T>> openPageAs(QVariant page, QColor bg = QColor::fromRgba(defaultPageBackground));
    // The home screen's pane registers its page stack here while it exists (the navigator key).
    void setPageHost(PageHost *host);
    PageHost *pageHost() const;

    QCoro::Task<std::optional<QString>> openDirect(int userId);
    // The pages closed, the own channel's chats shown, then the direct chat with the user opened.
    QCoro::Task<std::optional<QString>> openDirectInChats(int userId);
    QCoro::Task<void> openConversation(int id);
    QCoro::Task<std::optional<QString>> openAiBot();
    QCoro::Task<std::optional<QString>> openFromQr(QString text);
    // Deep links kestrivel://chat/NAME, kestrivel://s/NAME, kestrivel:///chat/NAME.
    QCoro::Task<void> handleUrl(QString link);
    // The lower-cased user name a deep link asks for; none for links that are ignored.
    static std::optional<QString> deepLinkName(const QString &link);
    // What a scanned or pasted text asks for: a device link (its token) or the chat of a user name; both
    // empty when the text is not one of ours.
    struct QrRequest
    {
        QString deviceToken;
        QString userName;
    };
    static QrRequest readQrText(const QString &text);
    // The Escape key: true when handled.
    bool handleEscape();

Q_SIGNALS:
    void channelChanged();
    void tabChanged();
    void filterChanged();
    void infoOpenChanged();
    void selectedIdChanged();

private:
    // A post whose success reloads the own list silently. `goOn` when the family and the sign-in outlived the
    // waits and nothing failed; `error` is the failure to show: the service's, or what `check` finds in the reply.
    struct PostReply
    {
        bool goOn = false;
        std::optional<QString> error;
        QJsonObject reply;
    };
    using ReplyCheck = std::function<std::optional<QString>(const QJsonObject &reply)>;
    QCoro::Task<PostReply> postThenReload(QString path, QJsonObject body, ReplyCheck check = {});
    void setInfoOpen(bool open);

    AppState &m_root;
    QPointer<PageHost> m_pageHost;
    Channel m_channel = Channel::Kestrivel;
    Tab m_tab = Tab::Chats;
    Filter m_filter = Filter::All;
    bool m_infoOpen = false;
    std::optional<int> m_selectedId;
};

template<typename T>
QCoro::Task<std::optional<T>> Navigation::openPageAs(QVariant page, QColor bg)
{
    const std::optional<QVariant> value = co_await openPage(page, bg);
    if (!value || !value->canConvert<T>())
        co_return std::nullopt;
    co_return value->value<T>();
}
