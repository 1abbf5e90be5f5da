// Without OpenGL (a virtual machine, a remote desktop, the offscreen platform)
// the reader draws with Qt Quick's software renderer instead of aborting.
#include "scenegraphbackend.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

class TestSceneGraph : public QObject
{
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("openGl");
        QTest::addColumn<QString>("forced");
        QTest::addRow("OpenGL works") << QString() << true << QString();
        QTest::addRow("no OpenGL") << QString() << false << QStringLiteral("software");
        QTest::addRow("asked for in the environment") << QStringLiteral("software") << false << QString();
        QTest::addRow("another backend asked for") << QStringLiteral("openvg") << false << QString();
    }

    void decision()
    {
        QFETCH(QString, requested);
        QFETCH(bool, openGl);
        QFETCH(QString, forced);
        QCOMPARE(SceneGraphBackend::fallbackFor(requested, openGl), forced);
    }

    // The offscreen platform has no OpenGL: the window the reader opens must
    // still come up, drawn by the software renderer.
    void windowComesUpWithoutOpenGl()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        qunsetenv("QT_QUICK_BACKEND");
        QVERIFY(!SceneGraphBackend::openGlAvailable());
        QVERIFY(SceneGraphBackend::chooseForThisMachine());
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));

        QQmlApplicationEngine engine;
        engine.loadData(
            "import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
            "Window { width: 200; height: 100; visible: true; Rectangle { anchors.fill: parent; color: \"red\" } }");
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        QTRY_VERIFY(swapped.count() > 0);
    }
};

QTEST_MAIN(TestSceneGraph)
#include "tst_scenegraph.moc"
