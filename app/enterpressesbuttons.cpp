/*
 * A filter installed on each QQuickWindow the engine creates. When a button has focus, it turns an
 * unmodified Return or Enter, press and release alike, into a Space key event sent to the same
 * window and swallows the original key.
 */
#include "enterpressesbuttons.h"

#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

void EnterPressesButtons::installOn(QQmlApplicationEngine* engine)
{
    auto* filter = new EnterPressesButtons(engine);
    QObject::connect(engine, &QQmlApplicationEngine::objectCreated, filter, [filter](QObject* object, const QUrl&) {
        if (auto* window = qobject_cast<QQuickWindow*>(object))
            window->installEventFilter(filter);
    });
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() != Qt::NoModifier)
        return false;
    auto* window = qobject_cast<QQuickWindow*>(watched);
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    // Only a button: a text field or a list keeps its own Enter.
    if (!focused || !focused->inherits("QQuickAbstractButton"))
        return false;
    // Reusing the original event's type keeps press and release paired, and the auto-repeat flag
    // is copied over.
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(window, &space);
    return true;
}
