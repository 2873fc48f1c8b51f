// The conversation store under load: 2,000 conversations through the list load, the conversations view and
// the list model; then opening (select, load from the service, fill the message model) a conversation of 100,
// 1,000 and 10,000 messages, each time after another conversation was open: at each size once on its own (the
// first open, which also grows the heap), then 50 times; at the largest size 50 more opens whose reply is not the
// one last read (a message more each time); a silent reload whose reply is the list already shown, 30 times.
// Prints the list load, one line per size with its first open and the median and 99th percentile of the later
// opens, those of the changed opens, the largest size's figures on their own lines, the median of the reloads and
// the peak RSS. The scripted service runs on a thread of its own, so that the times are the client's.
// Options: `--messages N` (one size only), `--opens N` (later opens per size, default 50).

#include "config/environment_config.h"
#include "core/state/app_state.h"
#include "scripted_http_server.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Qt::Literals::StringLiterals;
using Reply = ScriptedHttpServer::Reply;

namespace {

constexpr int conversationCount = 2000;
constexpr int reloads = 30;
constexpr int bigId = 1;   // the 10,000-message conversation
constexpr int smallId = 2; // opened in between

const char *const words[] = {"hello", "see", "you", "tomorrow", "at", "the", "station", "ok", "thanks", "caf\xC3\xA9",
                             "meeting", "moved", "to", "3pm", "can", "we", "talk", "later", "?", "lol"};

QByteArray sentence(QRandomGenerator &rng, int maxWords)
{
    QByteArray s;
    const int n = 1 + int(rng.bounded(maxWords));
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += words[rng.bounded(int(std::size(words)))];
    }
    return s;
}

QByteArray stamp(int secondsAgo)
{
    return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(u"yyyy-MM-dd HH:mm:ss"_s).toLatin1();
}

QByteArray conversationsReply(QRandomGenerator &rng)
{
    QByteArray out = R"({"success":true,"conversations":[)";
    for (int i = 1; i <= conversationCount; ++i) {
        if (i > 1)
            out += ',';
        const bool group = i % 9 == 0;
        out += "{\"id\":" + QByteArray::number(i) + ",\"type\":\"" + (group ? "group" : "direct") + '"';
        out += group ? ",\"name\":\"Group " + QByteArray::number(i) + '"' : ",\"name\":null"_ba;
        out += ",\"last_message_content\":\"" + sentence(rng, 10) + "\",\"last_message_type\":\"text\"";
        out += ",\"last_message_at\":\"" + stamp(int(rng.bounded(86400 * 30))) + '"';
        // Nothing unread in the two conversations opened: marking one read would take the reply scripted for
        // the next list load (both go to conversations.php).
        const int unread = int(rng.bounded(4));
        out += ",\"unread_count\":" + QByteArray::number(i == bigId || i == smallId ? 0 : unread);
        out += ",\"is_pinned\":"_ba + (i % 50 == 0 ? "1" : "0");
        out += ",\"is_muted\":0,\"channel\":\"\"";
        if (!group)
            out += ",\"other_user\":{\"id\":" + QByteArray::number(1000 + i) + ",\"display_name\":\"" + sentence(rng, 2)
                   + "\",\"username\":\"user" + QByteArray::number(i) + "\",\"is_online\":" + (i % 3 ? "0" : "1") + '}';
        out += '}';
    }
    return out + "]}";
}

QByteArray messagesReply(QRandomGenerator &rng, int conversationId, int count)
{
    QByteArray out = R"({"success":true,"messages":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const bool image = rng.bounded(12) == 0;
        out += "{\"id\":" + QByteArray::number(100000 + i) + ",\"conversation_id\":" + QByteArray::number(conversationId);
        out += ",\"sender_id\":" + QByteArray::number(1 + rng.bounded(2) * 1000) + ",\"type\":\"" + (image ? "image" : "text") + '"';
        out += ",\"content\":\"" + sentence(rng, 14) + '"';
        out += image ? ",\"file_path\":\"uploads/" + QByteArray::number(i) + ".jpg\",\"file_name\":\"photo.jpg\""_ba : ""_ba;
        out += ",\"created_at\":\"" + stamp(count - i) + "\",\"sender_name\":\"Ann\",\"status\":\"read\",\"wa_id\":\"\"";
        out += i % 25 == 0 ? R"(,"reactions":{"x":[1,1001]})"_ba : ""_ba;
        out += ",\"is_edited\":0,\"is_starred\":0}";
    }
    return out + "]}";
}

Reply at(const QByteArray &path, const QByteArray &body)
{
    Reply r = Reply::json(200, body);
    r.path = path;
    return r;
}

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const qsizetype i = std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
    return values.at(i);
}

long peakRssMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 50;
    QList<int> sizes{100, 1000, 10000};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--messages") == 0)
            sizes = {std::max(1, std::atoi(argv[++i]))};
        else if (std::strcmp(argv[i], "--opens") == 0)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir support;
    QRandomGenerator rng(42);

    QThread serverThread;
    serverThread.start();
    QObject serverSide; // the thread's context for the steps below
    serverSide.moveToThread(&serverThread);
    const auto onServer = [&serverSide](const std::function<void()> &step) {
        QMetaObject::invokeMethod(&serverSide, step, Qt::BlockingQueuedConnection);
    };
    ScriptedHttpServer *server = nullptr;
    bool listening = false;
    onServer([&] {
        server = new ScriptedHttpServer;
        listening = server->listen();
    });
    // Every way out stops the service's thread first.
    const auto finish = [&](int code) {
        onServer([&] { delete server; });
        serverThread.quit();
        serverThread.wait();
        if (code)
            std::fprintf(stderr, "store: stopped with %d\n", code);
        return code;
    };
    if (!listening)
        return finish(1);
    EnvironmentConfig::Settings settings;
    settings.serviceHost = u"service.invalid"_s;
    settings.serviceUrlOverride = server->origin();
    settings.supportDirOverride = support.path();
    EnvironmentConfig::setForTests(settings);

    const QByteArray small = messagesReply(rng, smallId, 30);
    // The prefetch after the list load asks for the top conversations' messages.
    const QByteArray conversations = conversationsReply(rng);
    onServer([&] {
        server->setFallback(at({}, small));
        server->enqueue(at("/api/conversations.php", conversations));
    });

    AppState state;
    state.api()->setToken(u"bench-token"_s);

    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(state.store()->loadConversations());
    while (state.store()->conversationModel()->rowCount() != conversationCount && clock.elapsed() < 10000)
        QCoreApplication::processEvents();
    const double listMs = double(clock.nsecsElapsed()) / 1e6;
    if (state.store()->conversationModel()->rowCount() != conversationCount)
        return finish(2);
    // The prefetch would take the replies scripted below.
    while (state.store()->prefetching() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    std::printf("list_load: %.1f ms\n", listMs);
    // At each size the first open also grows the heap and warms every code path; it is shown on its own.
    double firstMs = 0;
    QList<double> openMs;
    QList<double> changedMs;
    QByteArray big;
    // Opens the big conversation with `reply`, after the small one; the time of the open, or none.
    const auto open = [&](const QByteArray &reply, int messageCount) -> std::optional<double> {
        onServer([&] { server->enqueue(at("/api/messages.php", small)); });
        QCoro::waitFor(state.store()->select(smallId));
        onServer([&] { server->enqueue(at("/api/messages.php", reply)); });
        clock.restart();
        QCoro::waitFor(state.store()->select(bigId));
        // The models follow within the same turn of the event loop.
        while (state.store()->messageModel()->rowCount() != messageCount && clock.elapsed() < 10000)
            QCoreApplication::processEvents();
        if (state.store()->messageModel()->rowCount() != messageCount)
            return std::nullopt;
        return double(clock.nsecsElapsed()) / 1e6;
    };
    for (const int messageCount : sizes) {
        big = messagesReply(rng, bigId, messageCount);
        openMs.clear();
        for (int run = 0; run <= runs; ++run) {
            const std::optional<double> ms = open(big, messageCount);
            if (!ms)
                return finish(3);
            openMs.append(*ms);
        }
        firstMs = openMs.takeFirst();
        std::printf("messages-%d: first-open %.1f ms, p50 %.1f ms, p99 %.1f ms\n", messageCount, firstMs,
                    percentile(openMs, 0.50), percentile(openMs, 0.99));
        std::fflush(stdout);
    }
    // At the largest size, opens whose reply is not the one last read: each brings one message more, so
    // every one is read whole.
    const int largest = sizes.constLast();
    for (int run = 1; run <= runs; ++run) {
        QByteArray reply = big.chopped(2);
        for (int i = 1; i <= run; ++i) {
            reply += ",{\"id\":" + QByteArray::number(200000 + i) + ",\"conversation_id\":" + QByteArray::number(bigId);
            reply += ",\"sender_id\":1,\"type\":\"text\",\"content\":\"one more\",\"created_at\":\"" + stamp(0) + "\"}";
        }
        reply += "]}";
        const std::optional<double> ms = open(reply, largest + run);
        if (!ms)
            return finish(5);
        changedMs.append(*ms);
    }
    std::printf("messages-%d-changed: p50 %.1f ms, p99 %.1f ms\n", largest, percentile(changedMs, 0.50),
                percentile(changedMs, 0.99));
    // The periodic refresh when nothing changed on the service: the same list again.
    QList<double> reloadMs;
    for (int run = 0; run <= reloads; ++run) {
        onServer([&] { server->enqueue(at("/api/conversations.php", conversations)); });
        clock.restart();
        QCoro::waitFor(state.store()->loadConversations(true));
        QCoreApplication::processEvents(); // what the notifications would have scheduled
        reloadMs.append(double(clock.nsecsElapsed()) / 1e6);
        if (state.store()->conversationModel()->rowCount() != conversationCount)
            return finish(4);
    }
    reloadMs.removeFirst();

    std::printf("first-open: %.1f ms\n", firstMs);
    std::printf("p50: %.1f ms\n", percentile(openMs, 0.50));
    std::printf("p99: %.1f ms\n", percentile(openMs, 0.99));
    std::printf("changed-p50: %.1f ms\n", percentile(changedMs, 0.50));
    std::printf("changed-p99: %.1f ms\n", percentile(changedMs, 0.99));
    std::printf("reload-p50: %.2f ms\n", percentile(reloadMs, 0.50));
    std::printf("rss: %ld MB\n", peakRssMb());
    state.dispose();
    return finish(0);
}
