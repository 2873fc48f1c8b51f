#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <chrono>
#include <optional>

// The value a pushed page was closed with. The page stack closes it exactly once, with a value or without.
class PageResult : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void close(std::optional<QVariant> value = std::nullopt);
    bool isClosed() const { return m_closed; }
    const std::optional<QVariant> &value() const { return m_value; }

Q_SIGNALS:
    void closed();

private:
    bool m_closed = false;
    std::optional<QVariant> m_value;
};

// One page pushed onto the pane's stack, with how it comes in and goes out: it fades in while sliding in from
// the right by `slide` of its width, ease-out-cubic forward and ease-in in reverse, centred on a full-size
// fill of `background`.
struct PageRoute
{
    QVariant page; // the page view, as the home screen understands it
    QColor background;
    std::chrono::milliseconds forward{340};
    std::chrono::milliseconds reverse{240};
    qreal slide = 0.05;
    QPointer<PageResult> result;
};

// The page stack of the home screen's right-hand pane, as AppState drives it; the home screen implements it
// and registers it with AppState::setPageHost while the stack exists.
class PageHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Pushes the page. The stack closes `route.result` when the page goes, with the value the page was closed
    // with, or without one (back, `pop`, `popToFirst`, the stack going away).
    virtual void push(PageRoute route) = 0;
    // Whether a page above the first one is shown.
    virtual bool canPop() const = 0;
    // Closes the top page.
    virtual void pop() = 0;
    // Closes pages until only the first one is left.
    virtual void popToFirst() = 0;
};
