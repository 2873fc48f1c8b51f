// The chat pane over a conversation of 100, 1,000 and 10,000 messages (the message model seeded directly): the
// time from making the pane to its first frame on screen. At each size the first open after the model was filled
// is kept apart (`first-open`; at the first size it also pays for loading the pane's types), then the median and
// 99th percentile of the later opens; the same for a bare list of plain texts over the same model in the same run,
// one line per size, and a line per size with the part of an open before the scene is handed to the render thread
// (`-build`). At the largest size the list is then scrolled towards the oldest message one step per frame,
// the time of each frame (`frame-p99:`). As on the home screen, the pane's warm-up runs first in an empty slot of
// the window, and the first open waits for it (at most 10 s); a `#` line says whether it had finished.
// Options: `--messages N` (one size only), `--opens N` (later opens per size, default 50), `--no-warmup`.
// Needs a display (scripts/bench chat).

#include "../frame_timing.h"
#include "app/create_root.h"
#include "chat_pane_warmup.h"
#include "core/state/app_state.h"
#include "core/state/message_list_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int scrollFrames = 400;

QList<Msg> conversation(int messageCount)
{
    QRandomGenerator rng(7);
    const char *const words[] = {"hello", "see", "you", "tomorrow", "at", "the", "station", "ok", "thanks",
                                 "meeting", "moved", "to", "3pm", "can", "we", "talk", "later", "lol"};
    const QDateTime start = QDateTime::currentDateTime().addSecs(-qint64(messageCount) * 600);
    QList<Msg> list;
    list.reserve(messageCount);
    for (int i = 0; i < messageCount; ++i) {
        Msg m;
        m.id = i + 1;
        m.senderId = i % 3 == 0 ? 1 : 2;
        m.createdAt = start.addSecs(qint64(i) * 600);
        QString text;
        const int n = 1 + int(rng.bounded(24));
        for (int w = 0; w < n; ++w)
            text += (w ? u" "_s : QString()) + QString::fromLatin1(words[rng.bounded(int(std::size(words)))]);
        m.content = text;
        m.senderName = u"Bob"_s;
        if (i % 17 == 0) {
            m.type = u"call"_s;
            m.content = u"voice|answered|75"_s;
        } else if (i % 23 == 0) {
            m.type = u"file"_s;
            m.fileUrl = u"http://127.0.0.1:9/f.pdf"_s;
            m.fileName = u"report.pdf"_s;
        }
        if (i % 11 == 0)
            m.reactions = {{u"\U0001F44D"_s, {1, 2}}};
        if (i % 13 == 0) {
            m.replyToId = i;
            m.replyContent = u"an earlier message"_s;
        }
        m.status = u"read"_s;
        list.append(m);
    }
    return list;
}

using bench::nextFrame;
using bench::percentile;

// The pane deleted as the window's event loop would: what it left to be deleted later goes too. Called outside
// any event loop, nothing posted for later would ever be deleted, and every open would pay for the panes before.
void gone(QQuickItem *pane)
{
    delete pane;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Figures
{
    double firstOpen = 0;
    double openP50 = 0;
    double openP99 = 0;
    // The part of an open before the render thread takes the scene (making the pane and its rows, polishing);
    // the rest is the render thread's synchronising, drawing and swapping.
    double buildP50 = 0;
    double frameP99 = 0;
};

Figures run(QQmlEngine &engine, QQuickWindow &window, AppState &state, MessageListModel &model, const QByteArray &qml,
            int opens, bool scroll)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(u"qrc:/bench/chat.qml"_s));
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    std::vector<double> openTimes;
    std::vector<double> buildTimes;
    QQuickItem *pane = nullptr;
    QElapsedTimer timer;
    std::atomic<qint64> synced{-1};
    // Emitted on the render thread while the GUI thread waits for it.
    const auto sync = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] {
        qint64 unset = -1;
        synced.compare_exchange_strong(unset, timer.nsecsElapsed());
    }, Qt::DirectConnection);
    for (int i = 0; i <= opens; ++i) {
        nextFrame(window);
        timer.start();
        synced = -1;
        QObject *object = component.createWithInitialProperties(
            {{u"appState"_s, QVariant::fromValue(&state)}, {u"messages"_s, QVariant::fromValue(&model)}});
        pane = qobject_cast<QQuickItem *>(object);
        if (!pane) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        pane->setParentItem(window.contentItem());
        pane->setSize(window.size());
        nextFrame(window);
        openTimes.push_back(timer.nsecsElapsed() / 1e6);
        buildTimes.push_back(synced / 1e6);
        if (i < opens) {
            gone(pane);
            pane = nullptr;
        }
    }

    auto *list = pane->findChild<QQuickItem *>(u"chat.list"_s);
    std::vector<double> frames;
    for (int i = 0; scroll && i < scrollFrames && list; ++i) {
        list->setProperty("contentY", list->property("contentY").toReal() - 45);
        frames.push_back(nextFrame(window));
    }
    QObject::disconnect(sync);
    gone(pane);
    const double first = openTimes.front();
    openTimes.erase(openTimes.begin());
    buildTimes.erase(buildTimes.begin());
    return {first, percentile(openTimes, 0.5), percentile(openTimes, 0.99), percentile(buildTimes, 0.5),
            percentile(frames, 0.99)};
}

// The home screen's pane slot with its warm-up, left to run as at idle; prints what it came to.
void warmUp(QQmlEngine &engine, QQuickWindow &window, AppState &state)
{
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Kestrivel.App
import Kestrivel.Chat
Item {
    id: slot
    required property AppState appState
    readonly property alias warmup: warmup
    clip: true
    ChatPaneWarmup { id: warmup; state: slot.appState; slot: slot }
}
)", QUrl(u"qrc:/bench/slot.qml"_s));
    auto *slot = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{u"appState"_s, QVariant::fromValue(&state)}}));
    if (!slot) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    slot->setParentItem(window.contentItem());
    slot->setSize(window.size());
    auto *warmup = slot->property("warmup").value<ChatPaneWarmup *>();
    QElapsedTimer timer;
    timer.start();
    qint64 building = -1;
    const auto over = [&] {
        const auto phase = warmup->phase();
        return phase == ChatPaneWarmup::Phase::Done || phase == ChatPaneWarmup::Phase::Stopped;
    };
    while (!over() && timer.elapsed() < 10000) {
        if (building < 0 && warmup->phase() == ChatPaneWarmup::Phase::Building)
            building = timer.elapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (warmup->phase() == ChatPaneWarmup::Phase::Done)
        std::printf("# warm-up: finished before the first open (began %lld ms, done %lld ms after the slot was shown)\n",
                    building, timer.elapsed());
    else
        std::printf("# warm-up: not finished before the first open (%s after %lld ms)\n",
                    QMetaEnum::fromType<ChatPaneWarmup::Phase>().valueToKey(int(warmup->phase())), timer.elapsed());
    delete slot;
}

} // namespace

int main(int argc, char **argv)
{
    bool withWarmup = true;
    int opens = 50;
    QList<int> sizes{100, 1000, 10000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-warmup") == 0)
            withWarmup = false;
        else if (std::strcmp(argv[i], "--messages") == 0 && i + 1 < argc)
            sizes = {std::max(1, std::atoi(argv[++i]))};
        else if (std::strcmp(argv[i], "--opens") == 0 && i + 1 < argc)
            opens = std::max(1, std::atoi(argv[++i]));
    }
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    prepareEngine(&engine);

    QQuickWindow window;
    window.resize(1240 - 454, 780);
    window.show();

    AppState state;
    MessageListModel model;

    if (withWarmup)
        warmUp(engine, window, state);
    else
        std::printf("# warm-up: off\n");

    const QByteArray paneQml = "import Kestrivel.Chat\nChatPane { }\n";
    const QByteArray bareQml = R"(
import QtQuick
import Kestrivel.App
Item {
    required property AppState appState
    required property MessageListModel messages
    ListView {
        objectName: "chat.list"
        anchors.fill: parent
        model: parent.messages
        verticalLayoutDirection: ListView.BottomToTop
        delegate: Text {
            required property var content
            width: ListView.view.width
            text: content === null ? "" : content
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
)";

    std::printf("# %d later opens per size; the first open of the first size also loads the pane's types\n", opens);
    Figures pane;
    Figures bare;
    for (int i = 0; i < sizes.size(); ++i) {
        const bool last = i + 1 == sizes.size();
        model.show(conversation(sizes.at(i)));
        pane = run(engine, window, state, model, paneQml, opens, last);
        bare = run(engine, window, state, model, bareQml, opens, last);
        std::printf("messages-%d: first-open %.1f ms, p50 %.1f ms, p99 %.1f ms; bare list: first-open %.1f ms, "
                    "p50 %.1f ms, p99 %.1f ms; ratio p50 %.2f, p99 %.2f\n",
                    sizes.at(i), pane.firstOpen, pane.openP50, pane.openP99, bare.firstOpen, bare.openP50,
                    bare.openP99, pane.openP50 / bare.openP50, pane.openP99 / bare.openP99);
        std::printf("messages-%d-build: p50 %.1f ms; bare list: p50 %.1f ms\n", sizes.at(i), pane.buildP50,
                    bare.buildP50);
        std::fflush(stdout);
    }
    // The largest size on its own lines, as before.
    std::printf("first-open: %.1f ms\np50: %.1f ms\np99: %.1f ms\n", pane.firstOpen, pane.openP50, pane.openP99);
    std::printf("bare-first-open: %.1f ms\nbare-p50: %.1f ms\nbare-p99: %.1f ms\n", bare.firstOpen, bare.openP50,
                bare.openP99);
    std::printf("ratio-p50: %.2f\nratio-p99: %.2f\n", pane.openP50 / bare.openP50, pane.openP99 / bare.openP99);
    std::printf("frame-p99: %.1f ms\nbare-frame-p99: %.1f ms\nframe-ratio: %.2f\n", pane.frameP99, bare.frameP99,
                pane.frameP99 / bare.frameP99);
    return 0;
}
