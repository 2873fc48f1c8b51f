// The conversation list over 2,000 conversations (the list models seeded directly), scrolled from the first row
// to the last one step per frame: the time of each frame (`p50:`, `p99:`). The same scroll of a bare ListView
// of plain text rows over the same model in the same run gives the ratio. Needs a display (scripts/bench list).

#include "../frame_timing.h"
#include "app/create_root.h"
#include "core/state/app_state.h"
#include "core/state/conversation_filter_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fills the conversation models with 2,000 generated rows, then scrolls two QML views over them in
// one window, first a bare ListView and then the Sidebar. run() creates a view, moves its list
// down one step per frame and gathers the times that nextFrame() returns. Both views name their
// list sidebar.list, so the same loop drives either. The models have to be filled before run() is
// called, since it ends the program when the row count is wrong.
constexpr int conversationCount = 2000;
// A bare row takes 72 plus 2 of spacing, so one step passes 150 / 74, just over two rows.
constexpr qreal step = 150; // about two rows per frame

QList<Conv> conversations()
{
    // The fixed seed repeats the same names, types and texts on each run, which keeps the figures
    // comparable.
    QRandomGenerator rng(11);
    const char *const names[] = {"Ana", "Bob", "Chen", "Dara", "Eli", "Farah", "Gus", "Hana", "Ivo", "Jun"};
    const char *const words[] = {"see", "you", "at", "the", "station", "ok", "thanks", "meeting", "moved",
                                 "to", "3pm", "can", "we", "talk", "later"};
    // Repeating text weights the draw: three in seven against one in seven for each other type.
    const char *const types[] = {"text", "text", "text", "image", "voice", "file", "call"};
    const QDateTime now = QDateTime::currentDateTime();
    QList<Conv> list;
    list.reserve(conversationCount);
    for (int i = 0; i < conversationCount; ++i) {
        Conv c;
        c.id = i + 1;
        c.type = i % 9 == 0 ? u"group"_s : u"direct"_s;
        // The index at the end keeps titles distinct even when the drawn names repeat.
        c.title = QString::fromLatin1(names[rng.bounded(10)]) + u' ' + QString::fromLatin1(names[rng.bounded(10)])
                  + u' ' + QString::number(i);
        c.otherUserId = 1000 + i;
        c.lastMessageType = QString::fromLatin1(types[rng.bounded(int(std::size(types)))]);
        if (c.lastMessageType == u"call")
            c.lastMessageContent = i % 2 ? u"audio|missed|0"_s : u"video|answered|64"_s;
        else {
            QString text;
            // Draws 2 to 13 words, so the previews differ in length.
            for (int w = 0, n = 2 + int(rng.bounded(12)); w < n; ++w)
                text += (w ? u" "_s : QString()) + QString::fromLatin1(words[rng.bounded(int(std::size(words)))]);
            c.lastMessageContent = text;
        }
        // Each row is 3700 seconds older than the one before, so the list is already newest first;
        // the last is 1999 * 3700 seconds, about 86 days, back.
        c.lastMessageAt = now.addSecs(-qint64(i) * 3700);
        c.unreadCount = i % 4 == 0 ? int(rng.bounded(150)) : 0;
        c.pinned = i % 50 == 0;
        c.muted = i % 13 == 0;
        c.verified = i % 17 == 0;
        c.online = i % 3 == 0;
        // Id 1 is the myId that main() puts in the context, so every fifth row ends with a message
        // of the user's own.
        c.lastMessageSenderId = i % 5 == 0 ? 1 : 1000 + i;
        list.append(c);
    }
    return list;
}

using bench::nextFrame;
using bench::percentile;

struct Figures
{
    double p50 = 0;
    double p99 = 0;
    int frames = 0;
};

Figures run(QQmlEngine &engine, QQuickWindow &window, AppState &state, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(u"qrc:/bench/list.qml"_s));
    // The bare view declares appState as required, so it has to be given at creation rather than
    // set afterwards.
    QObject *object = component.createWithInitialProperties({{u"appState"_s, QVariant::fromValue(&state)}});
    auto *view = qobject_cast<QQuickItem *>(object);
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    // This is the visual parent, which puts the view in the scene; the object itself is still
    // deleted by hand below.
    view->setParentItem(window.contentItem());
    view->setSize(window.size());
    for (int i = 0; i < 30; ++i) // the first rows' entry animation
        nextFrame(window);

    auto *list = view->findChild<QQuickItem *>(u"sidebar.list"_s);
    if (!list || list->property("count").toInt() != conversationCount) {
        std::fprintf(stderr, "the list does not show the %d conversations\n", conversationCount);
        std::exit(1);
    }
    std::vector<double> frames;
    while (!list->property("atYEnd").toBool()) {
        // A ListView estimates contentHeight and may shift originY as rows are created, so the end
        // is worked out anew for each step. Clamping to it makes the last step land on the end and
        // atYEnd turn true.
        const qreal end = list->property("contentHeight").toReal() - list->height()
                          + list->property("originY").toReal();
        list->setProperty("contentY", std::min(end, list->property("contentY").toReal() + step));
        frames.push_back(nextFrame(window));
        // A guard against a list that never reports its end. The bare list needs far fewer frames:
        // (147998 - 500) / 150, about 984.
        if (frames.size() > 10000)
            break;
    }
    // Removes this view from the window, so the next run does not draw two at once.
    delete view;
    return {percentile(frames, 0.5), percentile(frames, 0.99), int(frames.size())};
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    prepareEngine(&engine);

    QQuickWindow window;
    window.resize(372, 780);
    window.show();

    AppState state;
    const QList<Conv> list = conversations();
    ConversationListModel::Context context;
    context.myId = 1;
    state.store()->conversationModel()->setContext(context);
    state.store()->conversationModel()->sync(list);
    state.store()->visibleConversationModel()->follow(list, context, Navigation::Filter::All);

    const QByteArray sidebarQml = "import Kestrivel.Home\nSidebar { }\n";
    // The same ListView with the same row pitch, each row one line of plain text.
    const QByteArray bareQml = R"(
import QtQuick
import Kestrivel.App
Item {
    required property AppState appState
    ListView {
        objectName: "sidebar.list"
        anchors.fill: parent
        anchors.topMargin: 280
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        clip: true
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: parent.appState.store.visibleConversations
        delegate: Text {
            required property string title
            width: ListView.view.width
            height: 72
            text: title
            textFormat: Text.PlainText
        }
    }
}
)";

    // Both runs share the engine, window and state, so the view is what differs between them.
    const Figures bare = run(engine, window, state, bareQml);
    const Figures sidebar = run(engine, window, state, sidebarQml);
    std::printf("frames: %d\n", sidebar.frames);
    std::printf("p50: %.1f ms\np99: %.1f ms\n", sidebar.p50, sidebar.p99);
    std::printf("bare-p50: %.1f ms\nbare-p99: %.1f ms\n", bare.p50, bare.p99);
    // Here ratio compares the 99th percentiles, the slow frames, and p50-ratio the medians.
    std::printf("ratio: %.2f\np50-ratio: %.2f\n", sidebar.p99 / bare.p99, sidebar.p50 / bare.p50);
    return 0;
}
