// The account's sync on loopback against the publisher server (SQLite, demo
// data): one computer uploads N bookmarks and notes (half each) at its first
// sync, a second downloads them at its first sync, then syncs with nothing new
// are timed. Prints wall times and the server's resident memory before, after
// and at its peak (VmHWM), so that "memory flat" can be read off.
#include "publisherfixture.h"
#include "serverconfig.h"
#include "synccomputer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace {

// VmRSS or VmHWM of a process in KiB.
long statusKb(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return 0;
}

int fail(const char* what)
{
    std::fprintf(stderr, "sync_bench: %s\n", what);
    return 1;
}

int option(const QStringList& arguments, const QString& name, int fallback)
{
    const int at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

double timedSync(Computer& computer, bool& ok)
{
    QElapsedTimer timer;
    timer.start();
    QString reason;
    ok = computer.sync(&reason);
    if (!ok)
        std::fprintf(stderr, "sync_bench: a sync failed: %s\n", qPrintable(reason));
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*=false");
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vadrix"));
    QCoreApplication::setApplicationName(QStringLiteral("RavsalSyncBench"));
    QStandardPaths::setTestModeEnabled(true);
    const int items = option(app.arguments(), QStringLiteral("--items"), 10000);
    const int runs = option(app.arguments(), QStringLiteral("--runs"), 50);

    PublisherServer server;
    QString error;
    if (!server.start(error))
        return fail(qPrintable(error));
    ServerConfig::setCurrent(ServerConfig(server.url(), server.caFile()));
    const QString password = QLatin1String(PublisherServer::password);
    auto home = Computer::make(QStringLiteral("home"));
    auto office = Computer::make(QStringLiteral("office"));
    if (!home->signIn(QLatin1String(PublisherServer::phoneUser), password)
        || !office->signIn(QLatin1String(PublisherServer::phoneUser), password))
        return fail("sign-in failed");
    const quint64 user = home->userId();
    bool ok = false;
    // Both computers have synced once (nothing yet), so only the items are timed.
    timedSync(*home, ok);
    timedSync(*office, ok);

    for (int i = 0; i < items; ++i) {
        const quint32 hadith = quint32(1 + i / 2);
        const bool stored = i % 2 == 0 ? home->store->setBookmark(user, 1, hadith, true)
                                       : home->store->setNote(user, 1, hadith,
                                           QStringLiteral("Ҳадис %1 ҳақида: сабр, шукр ва ихлос.").arg(hadith));
        if (!stored)
            return fail("queueing failed");
    }
    const qint64 pid = server.processId();
    const long rssBefore = statusKb(pid, "VmRSS:");

    const double upload = timedSync(*home, ok);
    if (!ok || home->store->pendingCount(user) != 0)
        return fail("the upload did not finish");
    const double download = timedSync(*office, ok);
    if (!ok || office->state() != home->state())
        return fail("the download did not bring the same state");

    std::vector<double> nothingNew;
    for (int i = 0; i < runs; ++i) {
        nothingNew.push_back(timedSync(*office, ok));
        if (!ok)
            return fail("an incremental sync failed");
    }
    std::sort(nothingNew.begin(), nothingNew.end());
    const long rssAfter = statusKb(pid, "VmRSS:");
    const long peak = statusKb(pid, "VmHWM:");

    std::printf("items                              %d (%d bookmarks, %d notes)\n", items, (items + 1) / 2, items / 2);
    std::printf("first sync, upload                 %.0f ms\n", upload);
    std::printf("first sync, download               %.0f ms\n", download);
    std::printf("sync with nothing new (%d)         median %.1f ms, p99 %.1f ms\n", runs,
        nothingNew[nothingNew.size() / 2], nothingNew[std::min(nothingNew.size() - 1, nothingNew.size() * 99 / 100)]);
    std::printf("server memory                      %.1f MiB before, %.1f MiB after, peak %.1f MiB\n",
        rssBefore / 1024.0, rssAfter / 1024.0, peak / 1024.0);
    return 0;
}
