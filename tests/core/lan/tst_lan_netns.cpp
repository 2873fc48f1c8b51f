// Two whole processes in two network namespaces joined by a veth pair: a real broadcast domain that
// nothing outside this machine can see.

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the namespaces with the ip command, starts a lan_peer in each, and checks that the two
// discover each other and exchange texts and a call signal. Setup either completes the network or
// skips the test, so the slot below can rely on both namespaces. Commands go to each child's stdin
// as JSON lines, and its stdout comes back as events that the wait helpers consume in order. The
// peers are locals of the test slot, so they are gone before cleanup deletes the namespaces they
// run in.
struct Result
{
    bool ok = false;
    QString output;
};

// Blocks until the command ends. Standard error is merged into the output so that a failed step
// can report ip's own message. A program that cannot be started takes the same path as one that
// exceeds ten seconds, because waitForFinished returns false for both.
Result ip(const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"ip"_s, args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {false, u"ip did not finish"_s};
    }
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromLocal8Bit(process.readAll()).trimmed()};
}

// The two namespaces and their veth pair; removed again whatever happens to the test.
class NetworkPair
{
public:
    static constexpr char kPrefix[] = "kvlan";

    NetworkPair()
    {
        // The process id keeps concurrent runs apart and lets removeStale tell whether the owner
        // is alive. Process 1234 gets namespaces kvlan1234a and kvlan1234b, and links kvl1234a and
        // kvl1234b. Link names must stay within Linux's 15 characters.
        const QString id = QString::number(QCoreApplication::applicationPid());
        for (int i = 0; i < 2; ++i) {
            const QChar side = i == 0 ? u'a' : u'b';
            m_names[i] = QLatin1String(kPrefix) + id + side;
            m_links[i] = u"kvl"_s + id + side;
        }
    }
    ~NetworkPair() { remove(); }

    // Namespaces left behind by an earlier run that crashed.
    static void removeStale()
    {
        static const QRegularExpression pattern(u"^%1(\\d+)[ab]\\b"_s.arg(QLatin1String(kPrefix)));
        const auto lines = ip({"netns", "list"}).output.split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const auto match = pattern.match(line);
            // A namespace is deleted only if no process has the id in its name, which spares a
            // test running in parallel. The listing may append an id, as in "kvlan1234a (id: 0)",
            // so only the part before the first space is passed on.
            if (match.hasMatch() && !QDir(u"/proc/"_s + match.captured(1)).exists())
                ip({"netns", "del", line.section(u' ', 0, 0)});
        }
    }

    // Returns an empty string on success, otherwise the text of the first failure. It does not
    // undo a partial setup; that is left to remove(), which the destructor calls.
    QString create()
    {
        for (int i = 0; i < 2; ++i) {
            const Result made = ip({"netns", "add", m_names[i]});
            if (!made.ok)
                return u"ip netns add failed: "_s + made.output;
            // Recorded right after each success, so if the second add fails, remove() deletes the
            // first namespace and leaves the other name alone.
            m_made[i] = true;
        }
        // The order matters: the links must exist before they can get addresses or be brought up.
        // Both veth ends are created directly inside their namespaces. Loopback is raised too,
        // since it starts down in a new namespace.
        const QList<QStringList> steps{
            {"link", "add", m_links[0], "netns", m_names[0], "type", "veth", "peer", "name", m_links[1], "netns",
             m_names[1]},
            {"-n", m_names[0], "addr", "add", address(0) + "/24", "dev", m_links[0]},
            {"-n", m_names[1], "addr", "add", address(1) + "/24", "dev", m_links[1]},
            {"-n", m_names[0], "link", "set", m_links[0], "up"},
            {"-n", m_names[1], "link", "set", m_links[1], "up"},
            {"-n", m_names[0], "link", "set", "lo", "up"},
            {"-n", m_names[1], "link", "set", "lo", "up"},
        };
        for (const QStringList &step : steps) {
            const Result done = ip(step);
            if (!done.ok)
                return u"ip %1 failed: %2"_s.arg(step.join(u' '), done.output);
        }
        return {};
    }

    // Deleting a namespace also destroys the veth end inside it, so the links need no step of
    // their own. Clearing the flags makes a second call do nothing.
    void remove()
    {
        for (int i = 0; i < 2; ++i) {
            if (m_made[i])
                ip({"netns", "del", m_names[i]});
            m_made[i] = false;
        }
    }

    QString name(int i) const { return m_names[i]; }
    static QString address(int i) { return u"10.47.0.%1"_s.arg(i + 1); }

private:
    QString m_names[2];
    QString m_links[2];
    bool m_made[2] = {false, false};
};

// One lan_peer process inside a namespace, spoken to in JSON lines.
class Peer
{
public:
    Peer(const QString &ns, int uid, const QString &name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Inherited settings with this prefix are dropped so that the developer's environment
        // cannot change how the child picks its network. keys() returns a copy, so removing
        // entries inside the loop is fine.
        for (const QString &key : env.keys()) {
            if (key.startsWith(u"KESTRIVEL_"))
                env.remove(key);
        }
        m_process.setProcessEnvironment(env);
        // Only standard error is forwarded to the test's own; standard output stays readable here
        // as pure JSON lines.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The namespace is given twice: ip enters it, and lan_peer compares it with the one it is
        // running in before it agrees to broadcast.
        m_process.start(u"ip"_s, {"netns", "exec", ns, QStringLiteral(LAN_PEER_PATH),
                                                QString::number(uid), name, "--netns", ns, "--no-sweep"});
    }
    // Asks the child to quit first and kills it only if it is still running after two seconds.
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("{\"cmd\":\"quit\"}\n");
            if (!m_process.waitForFinished(2000)) {
                m_process.kill();
                m_process.waitForFinished(2000);
            }
        }
    }

    void send(const QJsonObject &command)
    {
        // The newline ends the command, because lan_peer reads its input line by line. The write
        // is buffered and goes out once the event loop runs, as it does in the next wait.
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    }

    // The first event (since the last call) for which `match` holds.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs)
    {
        std::optional<QJsonObject> found;
        (void)QTest::qWaitFor(
            [&] {
                // Only complete lines are taken; a partly received event stays in the process
                // buffer until its newline arrives.
                while (m_process.canReadLine()) {
                    const QJsonObject event = QJsonDocument::fromJson(m_process.readLine()).object();
                    m_events.append(event);
                }
                while (m_seen < m_events.size()) {
                    // The cursor moves past events that do not match as well, so a later wait
                    // cannot find them. With "sent" followed by "text", waiting for "text" first
                    // would use up "sent".
                    const QJsonObject event = m_events.at(m_seen++);
                    if (match(event)) {
                        found = event;
                        return true;
                    }
                }
                // A child that has exited ends the wait early, with found still empty. Its
                // remaining lines were drained above, so a match among its last events still
                // counts.
                return m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }

    std::optional<QJsonObject> waitForEvent(const QString &kind, int timeoutMs = 5000)
    {
        return waitFor([&](const QJsonObject &e) { return e.value(u"event").toString() == kind; }, timeoutMs);
    }

    // Waits until the peer table holds `uid` at `address`.
    bool waitForPeer(int uid, const QString &address, int timeoutMs)
    {
        // Each "peers" event carries the whole table, so one matching entry in a single event is
        // enough. An event already passed over by an earlier wait is not looked at again.
        return waitFor(
                   [&](const QJsonObject &e) {
                       if (e.value(u"event").toString() != u"peers")
                           return false;
                       for (const QJsonValue &p : e.value(u"peers").toArray()) {
                           if (p[u"uid"].toInt() == uid && p[u"address"].toString() == address)
                               return true;
                       }
                       return false;
                   },
                   timeoutMs)
            .has_value();
    }

private:
    QProcess m_process;
    QList<QJsonObject> m_events;
    qsizetype m_seen = 0;
};

} // namespace

class TestLanNetns : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<NetworkPair> m_network;

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"ip"_s).isEmpty())
            QSKIP("iproute2's ip is not installed; network namespaces cannot be made");
        NetworkPair::removeStale();
        m_network = std::make_unique<NetworkPair>();
        const QString failure = m_network->create();
        if (!failure.isEmpty()) {
            // Reset before the skip, which returns from this function, so that a half-built
            // network is removed at once.
            m_network.reset();
            QSKIP(qPrintable(u"network namespaces cannot be made here (needs root): "_s + failure));
        }
    }

    void cleanupTestCase() { m_network.reset(); }

    // Neither copy knows the other and the subnet sweep is off: they can only meet by broadcast.
    void findByBroadcastAndTalk()
    {
        Peer alice(m_network->name(0), 1, u"Alice"_s);
        Peer bob(m_network->name(1), 2, u"Bob"_s);
        const auto aliceReady = alice.waitForEvent("ready");
        const auto bobReady = bob.waitForEvent("ready");
        QVERIFY2(aliceReady && bobReady, "lan_peer did not start");
        QVERIFY(aliceReady->value(u"running").toBool());

        // Two beacon intervals: the later copy's first beacon, then the earlier one's next tick.
        QVERIFY2(alice.waitForPeer(2, NetworkPair::address(1), 6000), "Alice never heard Bob");
        // Discovery is checked in both directions, because each side must have the other in its
        // own table before the texts below are sent.
        QVERIFY2(bob.waitForPeer(1, NetworkPair::address(0), 6000), "Bob never heard Alice");

        alice.send({{"cmd", "text"}, {"uid", 2}, {"text", "hello Bob"}});
        const auto aliceSent = alice.waitForEvent("sent");
        QVERIFY(aliceSent && aliceSent->value(u"ok").toBool());
        const auto atBob = bob.waitForEvent("text");
        QVERIFY(atBob);
        QCOMPARE(atBob->value(u"uid").toInt(), 1);
        QCOMPARE(atBob->value(u"name").toString(), u"Alice"_s);
        QCOMPARE(atBob->value(u"text").toString(), u"hello Bob"_s);

        bob.send({{"cmd", "text"}, {"uid", 1}, {"text", "hello Alice"}});
        const auto bobSent = bob.waitForEvent("sent");
        QVERIFY(bobSent && bobSent->value(u"ok").toBool());
        const auto atAlice = alice.waitForEvent("text");
        QVERIFY(atAlice);
        QCOMPARE(atAlice->value(u"text").toString(), u"hello Alice"_s);

        // A call signal passes the address check across the real link.
        alice.send({{"cmd", "signal"}, {"uid", 2}, {"data", QJsonObject{{"type", "offer"}}}});
        const auto signal = bob.waitForEvent("signal");
        QVERIFY(signal);
        // The command held only "type", so the sender's id and the "lan" flag were added on the
        // way by the LAN service.
        QCOMPARE(signal->value(u"data")[u"from_user_id"].toInt(), 1);
        QCOMPARE(signal->value(u"data")[u"lan"].toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestLanNetns)
#include "tst_lan_netns.moc"
