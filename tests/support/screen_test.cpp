/*
 * Common steps for screen tests on top of ScreenHarness, with one development service that starts
 * once and is reset before each test function. The helpers find items by objectName and compare
 * them with the state behind the window. Those that wait poll until a condition holds or time runs
 * out, and answer false instead of failing, so the test decides. Pictures are taken only after
 * sameTwice() has seen two equal readings in a row, first of the opacities and then of the item's
 * place.
 */
#include "support/screen_test.h"

#include <QHash>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

// QTest runs this once, before the first test function; if it fails, none of them runs.
void ScreenTest::initTestCase()
{
    QVERIFY(m_service.start());
}

// Runs before each test function and each of its data rows, so that none sees what an earlier one
// left at the service.
void ScreenTest::init()
{
    QVERIFY(m_service.control(u"reset"_s).value(u"success"_s).toBool());
}

void ScreenTest::widths()
{
    QTest::addColumn<int>("width");
    for (const auto &[name, width] : twoWidths)
        QTest::newRow(name) << width;
}

// Crosses the values with the widths: values "a" and "b" at two widths give four rows, both of "a"
// first. `column` is the name by which the test fetches the value.
void ScreenTest::widths(const char *column, const QStringList &values)
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>(column);
    for (const QString &value : values) {
        for (const auto &[name, width] : twoWidths)
            QTest::addRow("%s, %s", qPrintable(value), name) << width << value;
    }
}

// A missing item gives a text naming it, so that a failed comparison tells which one was not
// there. An item without a `text` property gives an empty string.
QString ScreenTest::text(ScreenHarness &h, const QString &name, bool visibleOnly)
{
    QQuickItem *item = h.find(name, visibleOnly);
    return item ? item->property("text").toString() : u"<missing %1>"_s.arg(name);
}

// 0 stands for "not there (yet)", which openChat() polls for. Of several equal titles the first
// counts.
int ScreenTest::convId(ScreenHarness &h, const QString &title)
{
    for (const Conv &c : h.state()->store()->conversations()) {
        if (c.title == title)
            return c.id;
    }
    return 0;
}

bool ScreenTest::openChat(ScreenHarness &h, const QString &title, int width, bool media)
{
    // Only a harness without a state is started here; for one already running, `width` and `media`
    // have no effect.
    if (!h.state() && !h.start({.width = width, .user = u"alice"_s, .service = &m_service, .media = media}))
        return false;
    if (!QTest::qWaitFor([&] { return convId(h, title) != 0; }, stateWaitMs))
        return false;
    const int id = convId(h, title);
    h.state()->store()->select(id);
    return chatShown(h, id);
}

bool ScreenTest::chatShown(ScreenHarness &h, int convId)
{
    // The pane's own controller is asked as well as the navigation, because a list with rows could
    // still be the one of the chat shown before.
    return QTest::qWaitFor([&] {
        QQuickItem *list = h.find(u"chat.list"_s, true);
        QQuickItem *pane = h.find(u"chat"_s, true);
        return list && pane && list->property("count").toInt() > 0
            && h.state()->navigation()->selectedIdOrZero() == convId
            && pane->property("controller").value<QObject *>()->property("convId").toInt() == convId;
    }, stateWaitMs);
}

namespace {

// Waits until `read` gives a value, and the same one again a frame later.
template <typename Read>
bool sameTwice(Read read)
{
    decltype(read()) last;
    return QTest::qWaitFor([&] {
        const auto now = read();
        // An empty reading never counts as the same, not even after another empty one. Readings of
        // none, A, B, B end the wait at the fourth.
        const bool same = now && now == last;
        last = now;
        if (!same)
            QTest::qWait(20);
        return same;
    }, stateWaitMs);
}

// The opacity of every named item of the window, for seeing whether anything still fades.
void namedOpacities(QQuickItem *item, QHash<QQuickItem *, qreal> &out)
{
    // Items without a name are not recorded, but their children are still visited. As the items
    // are the keys, one that appears or goes between two readings makes them differ too.
    if (!item->objectName().isEmpty())
        out.insert(item, item->opacity());
    for (QQuickItem *child : item->childItems())
        namedOpacities(child, out);
}

} // namespace

bool ScreenTest::drawnInFull(ScreenHarness &h, const QString &name)
{
    return sameTwice([&]() -> std::optional<QRectF> {
        QQuickItem *item = h.find(name, true);
        if (!item)
            return std::nullopt;
        // Opacity and scale of a parent act on all it contains, so the whole chain up to the
        // window has to be at rest. An item that is meant to stay translucent therefore never
        // passes.
        for (QQuickItem *i = item; i; i = i->parentItem()) {
            if (i->opacity() < 1 || i->scale() != 1)
                return std::nullopt;
        }
        // Returning the place makes sameTwice() wait for a slide to end as well.
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    });
}

// Starts at the current width and then takes the other: from 820 it goes to 820, 1240 and back to
// 820. `prepare` runs after each resize, to bring the screen into the wanted condition again.
// After a failure the window keeps the width it had then.
bool ScreenTest::bothWidths(ScreenHarness &h, const QString &screen, const QString &settled,
                            const std::function<void()> &prepare)
{
    const int width = h.window()->width();
    for (const int w : {width, width == ScreenHarness::wideWidth ? int(ScreenHarness::narrowWidth)
                                                                : int(ScreenHarness::wideWidth)}) {
        h.resize(w);
        if (prepare)
            prepare();
        // The pointer rests on the window's empty edge, so that no hover is drawn (nor half faded out).
        QTest::mouseMove(h.window(), QPoint(1, ScreenHarness::height - 2));
        const bool nothingFades = sameTwice([&] {
            QHash<QQuickItem *, qreal> opacities;
            namedOpacities(h.window()->contentItem(), opacities);
            return std::optional(opacities);
        });
        if (!nothingFades || !drawnInFull(h, settled) || !h.screenshot(screen))
            return false;
    }
    h.resize(width);
    return drawnInFull(h, settled);
}

// Takes the first message whose content is exactly this; 0 when there is none.
qint64 ScreenTest::idOf(ScreenHarness &h, const QString &content)
{
    for (const Msg &m : messages(h)->rows()) {
        if (m.content == content)
            return m.id;
    }
    return 0;
}

// Uses the message's index among the rows as its index in the list, so both must have the same
// order. An id that is not among the rows changes nothing.
void ScreenTest::reveal(ScreenHarness &h, qint64 id)
{
    const QList<Msg> &rows = messages(h)->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].id == id) {
            QQuickItem *list = h.find(u"chat.list"_s);
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(i)),
                                      Q_ARG(int, 1 /* ListView.Center */));
            // As when a person's scroll ends: away from the newest end, the list no longer holds it.
            list->setProperty("atNewest", list->property("atYEnd"));
            QTest::qWait(50);
            return;
        }
    }
}

bool ScreenTest::rowAction(ScreenHarness &h, qint64 id, const QString &action)
{
    const QString row = u"chat.message.%1"_s.arg(id);
    // The list may settle at its newest end again after being moved (a send scrolls there too), taking the row
    // from under the pointer: bring it back and hover it again until its actions show.
    if (!QTest::qWaitFor([&] {
            reveal(h, id);
            // Going to the title first takes the pointer off the row, so that moving onto the
            // bubble enters it anew.
            if (!h.hover(u"chat.title"_s) || !h.hover(row + u".bubble"_s))
                return false;
            return QTest::qWaitFor([&] {
                QQuickItem *a = h.find(row + u".actions"_s);
                // Waits for the end of the fade-in, with a little room for rounding.
                return a && a->opacity() > 0.99;
            }, 1000);
        }, stateWaitMs)) {
        // Logs what was seen last: an opacity of -1 means that the actions did not exist, and the
        // final number is how many items bear the row's name.
        QQuickItem *a = h.find(row + u".actions"_s);
        qWarning() << "actions of" << row << (a ? a->opacity() : -1) << (a ? a->isVisible() : false)
                   << h.findAll(row).size();
        return false;
    }
    // With id 7 and action "x" this clicks "chat.message.7.x".
    return h.click(row + u"."_s + action);
}

namespace {

void collectTips(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible())
        return;
    // An open tooltip's popup stands in the window's overlay; its owner is the tooltip, as are its text and box
    // inside it, so a tip counts once.
    if (item->parent() && item->parent()->inherits("QQuickToolTip")) {
        // A tip still at opacity 0 is left out, while one halfway through its fade counts.
        if (item->opacity() > 0)
            out << item;
        return;
    }
    for (QQuickItem *child : item->childItems())
        collectTips(child, out);
}

} // namespace

QList<QQuickItem *> ScreenTest::shownTipItems(ScreenHarness &h)
{
    QList<QQuickItem *> out;
    collectTips(h.window()->contentItem(), out);
    return out;
}

// The text belongs to the tooltip object, which is the QObject parent of the item found, not its
// visual parent.
QStringList ScreenTest::shownTips(ScreenHarness &h)
{
    QStringList out;
    for (QQuickItem *tip : shownTipItems(h))
        out << tip->parent()->property("text").toString();
    return out;
}

// Reads entry0, entry1 and so on up to the first number without a visible item, so a closed menu
// gives an empty list.
QStringList ScreenTest::menuLabels(ScreenHarness &h)
{
    QStringList labels;
    for (int i = 0;; ++i) {
        QQuickItem *row = h.find(u"glassMenu.entry%1"_s.arg(i), true);
        if (!row)
            return labels;
        // The entry is a map handed from C++ or a JavaScript object built in QML.
        const QVariant entry = row->property("entry");
        labels << (entry.metaType() == QMetaType::fromType<QJSValue>()
                       ? entry.value<QJSValue>().property(u"label"_s).toString()
                       : entry.toMap().value(u"label"_s).toString());
    }
}

// Probes a grid of points 3 pixels apart: a text of 100x20 takes 33 columns and 7 rows.
std::optional<QPointF> ScreenTest::linkPoint(QQuickItem *text, const QString &target)
{
    QList<QPointF> hits;
    for (qreal y = 1; y < text->height(); y += 3) {
        for (qreal x = 1; x < text->width(); x += 3) {
            QString link;
            QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, y));
            if (link == target)
                hits.append({x, y});
        }
    }
    if (hits.isEmpty())
        return std::nullopt;
    // The middle hit in reading order; with five hits it is the third. Being a probed point, it
    // lies on the link even when the link wraps over two lines, where the centre of its bounds
    // might not.
    return hits.at(hits.size() / 2);
}
