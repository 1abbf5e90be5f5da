/*
 * Runs an automated update check when RAVSAL_UPDATE_DRILL names a report file; otherwise arm does
 * nothing. It appends timestamped lines about the version and the window and clicks the update
 * panel's button when an update is ready. It then ends the program with a code per outcome: 0 up
 * to date, 2 failed, 3 still running after the click, 4 a second ready update.
 */
#include "updatedrill.h"
#include "applogging.h"
#include "logmacros.h"
#include "manager.h"
#include "programversion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTimer>

namespace {

QString reportPath()
{
    // Empty when the variable is unset, which turns the drill off.
    return QString::fromLocal8Bit(qgetenv("RAVSAL_UPDATE_DRILL"));
}

// One line "<milliseconds since the epoch> <what>" appended to the report.
void report(const QString& what)
{
    lInfo(managerLog) << "update drill:" << what;
    QFile file(reportPath());
    // When the report file cannot be opened, the line is skipped and only the log above records
    // the step.
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(QString::number(QDateTime::currentMSecsSinceEpoch()).toUtf8() + ' ' + what.toUtf8() + '\n');
}

QObject* findInWindows(QQmlApplicationEngine* engine, const QString& objectName)
{
    for (QObject* root : engine->rootObjects()) {
        if (root->objectName() == objectName)
            return root;
        // Checks each root window's own name first, then its descendants; the first match in the
        // engine's order wins.
        if (QObject* found = root->findChild<QObject*>(objectName))
            return found;
    }
    return nullptr;
}

} // namespace

void UpdateDrill::arm(Manager* manager, QQmlApplicationEngine* engine)
{
    if (reportPath().isEmpty())
        return;
    QObject::connect(engine, &QQmlApplicationEngine::objectCreated, manager, [manager](QObject* object) {
        // A null object means a QML file failed to load, and nothing is reported then.
        if (!object)
            return;
        report(QStringLiteral("version %1").arg(ProgramVersion::text()));
        // The about text's first line is the edition.
        const QString about = QTextDocumentFragment::fromHtml(manager->updates().getSoftInfo()).toPlainText();
        // Keeps the text before the first newline; for example, "Edition X\nmore" gives "Edition
        // X".
        report(QStringLiteral("about %1").arg(about.section(QLatin1Char('\n'), 0, 0).trimmed()));
        report(QStringLiteral("window up"));
    });
    QObject::connect(&manager->updates(), &Updates::updatesAreReady, engine, [engine, manager] {
        // Once per drill: a program started again after a failed update does
        // not hand the same package over a second time.
        QFile earlier(reportPath());
        // A "clicking" line already in the report, from this run or an earlier one, stops the
        // drill with exit code 4.
        if (earlier.open(QIODevice::ReadOnly) && earlier.readAll().contains("clicking")) {
            report(QStringLiteral("update ready again; not clicking"));
            QCoreApplication::exit(4);
            return;
        }
        report(QStringLiteral("update ready; clicking"));
        // Through the panel's own button, as a user would.
        QObject* button = findInWindows(engine, QStringLiteral("applyUpdateButton"));
        // Falls back to calling applyUpdates directly when the button is missing or its clicked
        // signal cannot be invoked.
        if (!button || !QMetaObject::invokeMethod(button, "clicked"))
            manager->updates().applyUpdates();
        // Still here: the updater did not start.
        QTimer::singleShot(2000, qApp, [] {
            report(QStringLiteral("still running after the click"));
            QCoreApplication::exit(3);
        });
    });
    QObject::connect(
        &manager->updates(), &Updates::updaterProgressChanged, engine, [](qulonglong processed, qulonglong total) {
            // Each progress signal appends one line, for example "progress 40 of 100".
            report(QStringLiteral("progress %1 of %2").arg(processed).arg(total));
        });
    QObject::connect(&manager->updates(), &Updates::updaterUpToDate, engine, [] {
        report(QStringLiteral("up to date"));
        // The exit code tells whatever runs the drill how it ended: 0 here, 2 on failure.
        QCoreApplication::exit(0);
    });
    QObject::connect(&manager->updates(), &Updates::updaterFailed, engine, [] {
        report(QStringLiteral("update failed"));
        QCoreApplication::exit(2);
    });
}
