/*
 * Both show() overloads reduce their options to one present() call, which overwrites the bar's
 * state, raises the serial and restarts or stops the timer. The bar goes through dismiss(),
 * reached from the timer, from trigger() or directly. changed() is emitted after the fields are
 * set, so handlers see a consistent bar.
 */
#include "snack_controller.h"

#include "log.h"

#include <QDebug>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

SnackController::SnackController(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SnackController::dismiss);
}

void SnackController::show(const QString &text, const QVariantMap &options)
{
    const int duration = options.value(u"duration"_s, defaultDuration).toInt();
    present(text, duration, options.value(u"persistent"_s).toBool(), options.value(u"color"_s).value<QColor>(),
            options.value(u"actionText"_s).toString(), options.value(u"actionColor"_s).value<QColor>(), QJSValue());
}

void SnackController::show(const QString &text, const QJSValue &options)
{
    // Covers the default undefined argument; the empty QVariantMap selects the other overload, so
    // this does not recurse.
    if (!options.isObject()) {
        show(text, QVariantMap());
        return;
    }
    const QJSValue duration = options.property(u"duration"_s);
    const QJSValue color = options.property(u"color"_s);
    const QJSValue actionColor = options.property(u"actionColor"_s);
    const QJSValue actionText = options.property(u"actionText"_s);
    // An absent property reads as undefined, whose toString() is the word "undefined", hence the
    // checks before converting.
    present(text, duration.isNumber() ? duration.toInt() : defaultDuration, options.property(u"persistent"_s).toBool(),
            color.isUndefined() ? QColor() : color.toVariant().value<QColor>(),
            actionText.isUndefined() ? QString() : actionText.toString(),
            actionColor.isUndefined() ? QColor() : actionColor.toVariant().value<QColor>(),
            options.property(u"onAction"_s));
}

void SnackController::present(const QString &text, int duration, bool persistent, const QColor &color,
                              const QString &actionText, const QColor &actionColor, const QJSValue &onAction)
{
    // A newer bar replaces the one on screen at once instead of queueing behind it: a persistent bar would
    // otherwise hold back every later message.
    m_text = text;
    m_actionText = actionText;
    m_color = color;
    m_actionColor = actionColor;
    m_onAction = onAction.isCallable() ? onAction : QJSValue();
    m_shown = true;
    ++m_serial;
    m_timer.stop();
    // A negative duration is raised to 0, which fires on the next pass of the event loop.
    if (!persistent)
        m_timer.start(std::max(0, duration));
    Q_EMIT changed();
}

void SnackController::dismiss()
{
    m_timer.stop();
    m_onAction = QJSValue();
    if (!m_shown)
        return;
    m_shown = false;
    Q_EMIT changed();
}

void SnackController::trigger()
{
    if (!m_shown)
        return;
    // Copied first because dismiss() clears m_onAction. The call comes last so that a bar the
    // action itself shows is not closed by this dismiss().
    QJSValue action = m_onAction;
    dismiss();
    if (action.isCallable()) {
        const QJSValue result = action.call();
        if (result.isError())
            qCWarning(lcUi).noquote() << "snack action failed:" << result.toString();
    }
}
