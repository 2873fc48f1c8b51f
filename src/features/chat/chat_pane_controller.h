#pragma once

#include "chat_rules.h"
#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MessageListModel;

// The view state of one open conversation: the header's texts and buttons, the in-chat search, the message
// being edited, the reply or edit bar, the "Not sent" notice and the choices of a row's menus. The pane is made
// afresh for every conversation; the conversation is the one selected when the state is given.
class ChatPaneController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    // Messages are looked up in this model (the state's selected messages unless set otherwise).
    Q_PROPERTY(MessageListModel *messages READ messages WRITE setMessages NOTIFY stateChanged)
    Q_PROPERTY(int convId READ convId NOTIFY stateChanged)
    // What the pane's list shows: the messages once they are this pane's conversation's, none while the shared
    // model still holds another one or is being filtered. A list that builds rows ahead of the view keeps the
    // index of a row it is still building when the model shrinks under it, and Qt cancels that stale index
    // when the list goes; a list that is handed the model only while its rows stay put never holds one.
    // Made in QML, the pane is complete first: a row made while the pane itself is still being made is not laid
    // out yet and reads as 0 high, so the list would make a row for every message to fill its height.
    Q_PROPERTY(MessageListModel *listModel READ listModel NOTIFY listModelChanged)
    Q_PROPERTY(int myId READ myId NOTIFY headerChanged)
    // A pane drawn once over sample messages to build its shaders and glyphs: it takes no send error and its
    // rows play no entry, so that the one frame shows them whole.
    Q_PROPERTY(bool warmup READ warmup WRITE setWarmup NOTIFY stateChanged)

    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY headerChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)
    // On the local network or online: the presence dot and a green subtitle.
    Q_PROPERTY(bool live READ live NOTIFY headerChanged)
    Q_PROPERTY(bool verified READ verified NOTIFY headerChanged)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY headerChanged)
    Q_PROPERTY(bool onLan READ onLan NOTIFY headerChanged)
    Q_PROPERTY(bool lanOnly READ lanOnly NOTIFY headerChanged)
    Q_PROPERTY(bool showWaCall READ showWaCall NOTIFY headerChanged)
    Q_PROPERTY(bool showVoiceCall READ showVoiceCall NOTIFY headerChanged)
    Q_PROPERTY(QString waPhone READ waPhone NOTIFY headerChanged)
    Q_PROPERTY(int otherUserId READ otherUserId NOTIFY headerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY headerChanged)

    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY searchChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchChanged)

    Q_PROPERTY(qint64 editingId READ editingId NOTIFY barChanged)
    Q_PROPERTY(bool barShown READ barShown NOTIFY barChanged)
    Q_PROPERTY(bool barEditing READ barEditing NOTIFY barChanged)
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY barChanged)
    Q_PROPERTY(QString barText READ barText NOTIFY barChanged)

public:
    explicit ChatPaneController(QObject *parent = nullptr);
    ~ChatPaneController() override;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    MessageListModel *messages() const;
    void setMessages(MessageListModel *model);
    int convId() const { return m_convId; }
    MessageListModel *listModel() const { return m_listModel; }
    int myId() const;
    bool warmup() const { return m_warmup; }
    void setWarmup(bool warmup);

    void classBegin() override;
    void componentComplete() override;

    QString title() const;
    QString avatar() const;
    QString subtitle() const;
    bool live() const;
    bool verified() const;
    bool isGroup() const;
    bool onLan() const;
    bool lanOnly() const;
    bool showWaCall() const;
    bool showVoiceCall() const;
    QString waPhone() const;
    int otherUserId() const;
    bool loading() const;

    bool searchOpen() const { return m_searchOpen; }
    QString searchQuery() const { return m_searchQuery; }
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void setSearchText(const QString &text);

    qint64 editingId() const { return m_editing ? m_editing->id : 0; }
    bool barShown() const;
    bool barEditing() const { return m_editing.has_value(); }
    QString barTitle() const;
    QString barText() const;

    // The message with this id, as a row of the model; none when it is not shown.
    std::optional<Msg> find(qint64 id) const;
    Q_INVOKABLE QVariantMap message(qint64 id) const;
    // Starts editing an own text message; gives the text the composer is to hold ("" when the message can't be
    // edited, which leaves everything as it was).
    Q_INVOKABLE QString beginEdit(qint64 id);
    // The edit is sent or dropped: the edit bar closes.
    Q_INVOKABLE void endEdit();
    // The bar's close button: ends the edit, or clears the reply target. True when the composer is to be emptied.
    Q_INVOKABLE bool closeBar();
    Q_INVOKABLE void reply(qint64 id);
    // The frosted menu's entries of the forward targets: [{value: conversation id, label: title}].
    Q_INVOKABLE QVariantList forwardEntries();
    Q_INVOKABLE void copyText(const QString &text) const;
    Q_INVOKABLE bool openExternally(const QString &url) const;
    // True the first time a row of this message is shown, so its entry plays once.
    Q_INVOKABLE bool firstShow(qint64 id);

    // A failed message's "Retry" and "Delete". A retried file that fails again shows why on the "Not sent" bar.
    void retry(qint64 id);
    void discard(qint64 id);

    // A choice of a row's menu (the More menu's or the failed mark's, by its value): what needs no view is done
    // here; the edit, translation, transcript and forwarding go on in the pane through the signals below.
    Q_INVOKABLE void choose(qint64 id, const QString &value);
    // Sends the text to the conversation and says so on a snack bar.
    Q_INVOKABLE void forward(int convId, const QString &text);

    // The "Not sent" bar: the state's send error is taken (and cleared) by the pane that sees it first.
    Q_INVOKABLE void takeSendError();

Q_SIGNALS:
    void stateChanged();
    void headerChanged();
    void searchChanged();
    void barChanged();
    void notSent(const QString &text, bool connect);
    // The composer is to hold the edited message's text and take the focus.
    void editStarted(const QString &text);
    // The pane offers the languages and shows the message's translation into the chosen one.
    void translateAsked(const QString &text);
    void transcribeAsked(qint64 id);
    // The pane offers the targets ([{value: conversation id, label: title}], never empty) and forwards the text.
    void forwardAsked(const QString &text, const QVariantList &targets);
    // A short notice for the snack bar: a failed deletion's text, a forwarded message.
    void notice(const QString &text);
    void listModelChanged();

private:
    std::optional<Conv> conversation() const;
    void followModel();
    void updateListModel();
    // The query changes with the list detached from the model.
    void filter(const QString &query);
    QCoro::Task<void> retryAndReport(qint64 id);
    QCoro::Task<void> deleteAndReport(Msg msg, bool forAll);
    QCoro::Task<void> forwardAndReport(Conv target, QString text);

    QPointer<AppState> m_state;
    QPointer<MessageListModel> m_messages;
    QPointer<MessageListModel> m_listModel;
    QMetaObject::Connection m_modelConnection;
    bool m_filtering = false;
    bool m_paneMade = true;
    int m_convId = 0;
    bool m_warmup = false;
    bool m_searchOpen = false;
    QString m_searchQuery;
    std::optional<Msg> m_editing;
    QSet<qint64> m_shownIds;
    QList<QMetaObject::Connection> m_connections;
};
