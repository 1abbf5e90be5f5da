// Return and Enter press the button the keyboard is on, as Space does: the
// controls take only Space, and a reader who tabbed to "Юклаш" expects Enter to
// press it. Installed on every window the engine makes.
#pragma once

#include <QObject>

class QQmlApplicationEngine;

class EnterPressesButtons : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Watches each window the engine creates from now on.
    static void installOn(QQmlApplicationEngine* engine);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
