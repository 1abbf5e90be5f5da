// Qt Quick Test runner for the update panel, with one stand-in for the feature
// objects it meets ("updates", and "manager" and "sync" that Theme reads at
// start) that emits the update signals and counts the calls to applyUpdates.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

class FakeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int applyCalls MEMBER m_applyCalls NOTIFY applyCallsChanged)
public:
    Q_INVOKABLE void applyUpdates()
    {
        ++m_applyCalls;
        emit applyCallsChanged();
    }
    // What the update manager's signals become on the QML side.
    Q_INVOKABLE void sendProgress(qulonglong processed, qulonglong total)
    {
        emit updaterProgressChanged(processed, total);
    }
    Q_INVOKABLE void sendReady() { emit updatesAreReady(); }
    Q_INVOKABLE void sendFailed() { emit updaterFailed(); }
    Q_INVOKABLE void sendRelease(const QString& version, const QString& notes)
    {
        emit updaterReleaseFound(version);
        if (!notes.isEmpty())
            emit updaterReleaseNotes(notes);
    }
    // Theme reads these at start.
    Q_INVOKABLE bool isBookOpenable(int) { return false; }
    Q_INVOKABLE int getLastBookDb() { return 0; }

signals:
    void applyCallsChanged();
    void updaterProgressChanged(qulonglong processed, qulonglong total);
    void updatesAreReady();
    void updaterFailed();
    void updaterReleaseFound(const QString& version);
    void updaterReleaseNotes(const QString& notes);

private:
    int m_applyCalls = 0;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        for (const char* name : { "manager", "updates", "sync" })
            engine->rootContext()->setContextProperty(QLatin1String(name), &m_manager);
    }

private:
    FakeManager m_manager;
};

QUICK_TEST_MAIN_WITH_SETUP(updatepanel, Setup)
#include "tst_updatepanel.moc"
