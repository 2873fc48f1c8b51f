// Messages the service never took: they stay in their conversation across restarts until sent again or
// deleted, a retry sends each once and its success replaces the failed copy.
#include "support/app_state_fixture.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sendPath = u"messages.php?action=send"_s;

QList<Msg> failedIn(const AppState *state, int convId)
{
    QList<Msg> out;
    for (const Msg &m : state->store()->messages().value(convId)) {
        if (m.status == u"failed")
            out.append(m);
    }
    return out;
}

QStringList labels(const QList<Msg> &list)
{
    QStringList out;
    for (const Msg &m : list)
        out.append(m.fileName.value_or(m.content.value_or(QString())));
    return out;
}

} // namespace

class UnsentTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    std::unique_ptr<SignedInFixture> m_fx;
    AppState *m_state = nullptr;

    // A new client over the same stores, as after closing and starting the program again.
    bool restart()
    {
        m_fx->create();
        if (!m_fx->signIn())
            return false;
        m_state = m_fx->state;
        return true;
    }

    // The sends of `content` the service took.
    qsizetype sendsOf(const QString &content)
    {
        qsizetype n = 0;
        for (const QJsonValue r : m_service.received(sendPath))
            n += r[u"body"_s][u"content"_s].toString() == content ? 1 : 0;
        return n;
    }

    qsizetype serverCopies(int convId, const QString &label)
    {
        qsizetype n = 0;
        for (const Msg &m : m_state->store()->messages().value(convId))
            n += m.id > 0 && (m.content == label || m.fileName == label) ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.control(u"reset"_s);
        m_fx = std::make_unique<SignedInFixture>(m_service, sendTimings());
        QVERIFY(m_fx->signIn());
        m_state = m_fx->state;
    }

    void cleanup() { m_fx.reset(); }

    void keptAcrossARestartUntilRetriedOrDeleted()
    {
        const Conv bob = m_fx->conversation(u"Bob Brown"_s);
        QVERIFY(bob.id > 0);
        // The service is away: every send is cut off.
        m_fx->fail(sendPath, {{u"drop"_s, true}}, 50);
        QCoro::waitFor(m_state->messaging()->sendText(bob, u"first unsent"_s));
        QCoro::waitFor(m_state->messaging()->sendText(bob, u"second unsent"_s));
        QCOMPARE(QCoro::waitFor(m_state->messaging()->sendFile(bob, QByteArray(1500, 'n'), u"notes.pdf"_s, u"file"_s)),
                 std::optional<QString>(u"Upload failed. Check your connection."_s));
        QCOMPARE(labels(failedIn(m_state, bob.id)), (QStringList{u"first unsent"_s, u"second unsent"_s, u"notes.pdf"_s}));
        QVERIFY(m_service.control(u"clear-faults"_s).value(u"success"_s).toBool());

        QVERIFY(restart());
        // In the order written, also after the conversation's messages came from the service.
        QCoro::waitFor(m_state->store()->select(bob.id));
        const QList<Msg> kept = failedIn(m_state, bob.id);
        QCOMPARE(labels(kept), (QStringList{u"first unsent"_s, u"second unsent"_s, u"notes.pdf"_s}));
        QCOMPARE(m_state->store()->messages().value(bob.id).last().id, kept.last().id);
        QVERIFY(serverCopies(bob.id, u"first unsent"_s) == 0);
        for (const Msg &m : kept) {
            QVERIFY(m.id < 0);
            QCOMPARE(m.senderId, 1);
        }

        // Retry with the service back: sent once, and the service's copy takes the failed one's place. A second
        // retry of the same message sends nothing.
        const qsizetype triedBefore = sendsOf(u"first unsent"_s); // the cut-off attempts
        QCOMPARE(QCoro::waitFor(m_state->messaging()->retryMessage(bob.id, kept[0].id)), std::nullopt);
        QCOMPARE(QCoro::waitFor(m_state->messaging()->retryMessage(bob.id, kept[0].id)), std::nullopt);
        QCOMPARE(sendsOf(u"first unsent"_s), triedBefore + 1);
        QCOMPARE(serverCopies(bob.id, u"first unsent"_s), 1);
        QCOMPARE(labels(failedIn(m_state, bob.id)), (QStringList{u"second unsent"_s, u"notes.pdf"_s}));

        // The file goes from the copy kept beside the stores, whole.
        QCOMPARE(QCoro::waitFor(m_state->messaging()->retryMessage(bob.id, kept[2].id)), std::nullopt);
        const QJsonArray uploads = m_service.received(sendPath);
        const QJsonArray files = uploads.last()[u"body"_s][u"files"_s].toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first()[u"filename"_s].toString(), u"notes.pdf"_s);
        QCOMPARE(files.first()[u"size"_s].toInt(), 1500);
        QCOMPARE(serverCopies(bob.id, u"notes.pdf"_s), 1);

        // Deleted: gone, and not back after another restart; nothing is left in the folder of kept files.
        m_state->messaging()->discardMessage(bob.id, kept[1].id);
        QVERIFY(failedIn(m_state, bob.id).isEmpty());
        QVERIFY(restart());
        QCoro::waitFor(m_state->store()->select(bob.id));
        QVERIFY(failedIn(m_state, bob.id).isEmpty());
        QCOMPARE(sendsOf(u"first unsent"_s), triedBefore + 1);
        QCOMPARE(serverCopies(bob.id, u"second unsent"_s), 0);
        const QDir keptFiles(EnvironmentConfig::settings().supportDirOverride + u"/unsent_1"_s);
        QVERIFY(keptFiles.entryList(QDir::Files).isEmpty());
    }

    // A retry that fails again keeps the message failed and kept, with the error shown; only a failed message
    // may be retried or deleted.
    void failingRetryKeepsIt()
    {
        const Conv bob = m_fx->conversation(u"Bob Brown"_s);
        m_fx->fail(sendPath, {{u"drop"_s, true}}, 50);
        QCoro::waitFor(m_state->messaging()->sendText(bob, u"stubborn"_s));
        const qint64 id = failedIn(m_state, bob.id).value(0).id;
        QVERIFY(id < 0);
        m_state->messaging()->clearSendError();
        QCoro::waitFor(m_state->messaging()->retryMessage(bob.id, id));
        QCOMPARE(m_state->messaging()->sendError(), std::optional<QString>(u"No connection. Check your internet."_s));
        QCOMPARE(labels(failedIn(m_state, bob.id)), QStringList{u"stubborn"_s});
        QCOMPARE(failedIn(m_state, bob.id).first().id, id);
        QVERIFY(m_state->messaging()->unsent().contains(id));

        // A message of the service is neither retried nor dropped here.
        QVERIFY(m_service.control(u"clear-faults"_s).value(u"success"_s).toBool());
        QCoro::waitFor(m_state->store()->loadMessages(bob.id));
        const Msg sent = m_state->store()->messages().value(bob.id).first();
        QVERIFY(sent.id > 0);
        const qsizetype before = m_service.received(sendPath).size();
        QCoro::waitFor(m_state->messaging()->retryMessage(bob.id, sent.id));
        m_state->messaging()->discardMessage(bob.id, sent.id);
        QCOMPARE(m_service.received(sendPath).size(), before);
        QCOMPARE(m_state->store()->messages().value(bob.id).first().id, sent.id);

        QVERIFY(restart());
        QCOMPARE(labels(failedIn(m_state, bob.id)), QStringList{u"stubborn"_s});
    }
};

QTEST_GUILESS_MAIN(UnsentTest)
#include "tst_unsent.moc"
