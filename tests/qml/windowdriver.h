// Drives the real main window as a person would: clicks on items by their
// object names, fills fields, waits for a page of the book-selection pop-up,
// chooses in the drawer, and keeps every message the window shows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

class WindowDriver : public QObject
{
    Q_OBJECT
public:
    void attach(QQuickWindow* window)
    {
        m_window = window;
        QObject* box = object("messageShow");
        if (box)
            connect(box, SIGNAL(opened()), this, SLOT(messageOpened()));
    }

    QQuickWindow* window() const { return m_window; }
    QQuickItem* item(const char* name) const { return m_window->findChild<QQuickItem*>(QLatin1String(name)); }
    QObject* object(const char* name) const { return m_window->findChild<QObject*>(QLatin1String(name)); }
    QObject* popup() const { return object("bookPopup"); }
    QObject* messageBox() const { return object("messageShow"); }
    QQuickItem* stack() const { return item("popupStack"); }
    QQuickItem* page() const { return stack()->property("currentItem").value<QQuickItem*>(); }
    QString pageName() const { return page() ? page()->objectName() : QString(); }
    QQuickItem* onPage(const char* name) const
    {
        return page() ? page()->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    static QString textOf(QObject* o) { return o ? o->property("text").toString() : QString(); }

    // Every message the window has shown, in order.
    QStringList shownMessages() const { return m_shown; }

    void click(QQuickItem* target)
    {
        QTRY_VERIFY(!stack()->property("busy").toBool());
        QVERIFY(target);
        QVERIFY2(target->isVisible(), qPrintable(target->objectName()));
        // A pop-up that just opened is laid out on the next frames: wait until the target stops moving.
        QPointer<QQuickItem> alive(target);
        QPointF before;
        QPointF now = target->mapToScene(QPointF());
        do {
            before = now;
            QTest::qWait(60);
            if (!alive)
                return;
            now = target->mapToScene(QPointF());
        } while (now != before);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void type(QQuickItem* field, const QString& text)
    {
        QVERIFY(field);
        field->forceActiveFocus();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void fill(const char* name, const QString& text)
    {
        QQuickItem* field = onPage(name);
        QVERIFY2(field, name);
        field->setProperty("text", text);
    }
    void waitForPage(const char* name)
    {
        QTRY_COMPARE(pageName(), QLatin1String(name));
        QTRY_VERIFY(!stack()->property("busy").toBool());
    }
    // The message on screen; closes it so that the next one can show.
    QString takeMessage()
    {
        QObject* box = messageBox();
        [&] { QTRY_VERIFY(box->property("visible").toBool()); }();
        QString text = textOf(box);
        QMetaObject::invokeMethod(box, "close");
        [&] { QTRY_VERIFY(!box->property("visible").toBool()); }();
        return text;
    }
    // Signed in, the drawer lists the profile, sign out, news, the keyboard sheet
    // (F1) and about; a click chooses the entry at index.
    // items: the drawer's count, 5 signed in, 3 signed out.
    void chooseInDrawer(int index, int items = 5)
    {
        QObject* drawer = object("drawerMenu");
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        QQuickItem* list = item("drawerList");
        QTRY_COMPARE(list->property("count").toInt(), items);
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        QVERIFY(row);
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier,
            row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    }

    // Not private: a test class built on this one runs its private slots as tests.
protected slots:
    void messageOpened() { m_shown << textOf(sender()); }

protected:
    QQuickWindow* m_window = nullptr;

private:
    QStringList m_shown;
};
