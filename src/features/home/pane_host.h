#pragma once

#include "core/state/app_state.h"
#include "core/state/page_host.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>



// The home pane's page stack as the state drives it: it keeps the pushed routes and closes each page's result,
// and tells its view (a StackView) what to show. While it has a state it is that state's page host.
class PaneHost : public PageHost
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
public:
    explicit PaneHost(QObject *parent = nullptr) : PageHost(parent) {}
    ~PaneHost() override;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    // Pages above the first one.
    int depth() const { return int(m_routes.size()); }

    void push(PageRoute route) override;
    bool canPop() const override { return !m_routes.isEmpty(); }
    void pop() override;
    void popToFirst() override;

    // The top page closes itself, handing its value to whoever opened it.
    Q_INVOKABLE void closeTop(const QVariant &value);

Q_SIGNALS:
    void stateChanged();
    void depthChanged();
    // For the view: show `page` over `background`, coming in over `duration` ms from `slide` of the width.
    void pagePushed(const QVariant &page, const QColor &background, int duration, qreal slide);
    // For the view: the top page goes, over `duration` ms.
    void pagePopped(int duration);
    void poppedToFirst();

private:
    void closeLast(std::optional<QVariant> value);

    QPointer<AppState> m_state;
    QList<PageRoute> m_routes;
};
