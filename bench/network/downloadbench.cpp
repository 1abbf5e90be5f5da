// Downloads the full-size demo book with the reader's own client (NetworkManager:
// streamed into ".dbtmp", checked with its key, indexed, renamed into place) from
// the publisher server on loopback, and fetches the same answer with curl in the
// same run. Prints throughput, the reader's resident memory during the transfer,
// and the time from the last byte to a readable book.
#include "answerrecorder.h"
#include "dbmanager.h"
#include "networkmanager.h"
#include "paths.h"
#include "publisherfixture.h"
#include "serverconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr uint fullSizeBook = 2;

long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

bool waitFor(QSignalSpy& spy, int ms = 120000)
{
    return !spy.isEmpty() || spy.wait(ms);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int fail(const char* what)
{
    std::fprintf(stderr, "network_bench: %s\n", what);
    return 1;
}
} // namespace

int main(int argc, char* argv[])
{
    // The client's own log lines would drown the figures.
    qputenv("QT_LOGGING_RULES", "*=false");
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vadrix"));
    QCoreApplication::setApplicationName(QStringLiteral("RavsalNetworkBench"));
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    const QStringList arguments = app.arguments();
    const int runIndex = arguments.indexOf(QStringLiteral("--runs"));
    const int runs = runIndex > 0 && runIndex + 1 < arguments.size() ? arguments.at(runIndex + 1).toInt() : 5;

    PublisherServer server;
    QString error;
    if (!server.start(error))
        return fail(qPrintable(error));
    ServerConfig::setCurrent(ServerConfig(server.url(), server.caFile()));
    DbManager().initDb();

    NetworkManager client;
    AnswerRecorder signedIn;
    client.requestUserLogin(
        QLatin1String(PublisherServer::phoneUser), QLatin1String(PublisherServer::password), signedIn);
    const std::optional<ApiOutcome> signInEnd = signedIn.nextEnd(120000);
    if (!signInEnd || !signInEnd->ok)
        return fail("sign-in failed");
    bool ok = false;
    const QString session = DbManager().getProfile(ok).sessionId();

    // Buy the full-size book as the purchase page's form would.
    QNetworkAccessManager browser;
    QNetworkRequest pay(QUrl(server.url().toString() + QStringLiteral("newapi/site/payment")));
    pay.setSslConfiguration(ServerConfig::current().sslConfiguration());
    pay.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("id"), QString::number(fullSizeBook));
    form.addQueryItem(QStringLiteral("sessionID"), session);
    QNetworkReply* paid = browser.post(pay, form.query(QUrl::FullyEncoded).toUtf8());
    QSignalSpy payDone(paid, &QNetworkReply::finished);
    if (!waitFor(payDone) || paid->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        std::fprintf(stderr, "%d %s %s\n", paid->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            qPrintable(paid->errorString()), qPrintable(session));
        return fail("the purchase failed");
    }

    AnswerRecorder listed;
    client.requestBookList(false, listed);
    if (!listed.nextEnd(120000))
        return fail("no book list");

    const QString installed = booksPath() + QStringLiteral("%1.db").arg(fullSizeBook);
    const QString fields = QStringLiteral("sessionID=%1&id=%2&dbVersion=0").arg(session).arg(fullSizeBook);
    const QString address = server.url().toString() + QStringLiteral("newapi/site/downloadmedia?") + fields;
    std::vector<double> transferSeconds, installMs, firstByteMs, curlMbPerSecond, curlNullMbPerSecond, qtSeconds;
    long baselineKb = 0, peakDuringKb = 0;
    qint64 bytes = 0;
    // The three clients take turns in every round, so a busy moment of the
    // machine does not fall on one of them only.
    for (int run = 0; run < runs; ++run) {
        // The reader's own client.
        QFile::remove(installed);
        baselineKb = std::max(baselineKb, residentKb());
        QElapsedTimer clock;
        qint64 lastByteNs = 0;
        qint64 firstByteNs = 0;
        int lastPercent = -2;
        QObject::connect(&client, &NetworkManager::bookDownloadProgress, &app, [&](uint, int percent) {
            // Sampled once per percent: reading /proc on every chunk would cost more than the chunk.
            if (percent != lastPercent)
                peakDuringKb = std::max(peakDuringKb, residentKb());
            lastPercent = percent;
            if (firstByteNs == 0)
                firstByteNs = clock.nsecsElapsed();
            if (percent == 100 && lastByteNs == 0)
                lastByteNs = clock.nsecsElapsed();
        });
        QSignalSpy finished(&client, &NetworkManager::bookDownloadFinished);
        clock.start();
        client.requestMediaDownload(fullSizeBook);
        if (!waitFor(finished, 600000) || !finished.first().at(1).toBool())
            return fail("the download failed");
        const qint64 doneNs = clock.nsecsElapsed();
        QObject::disconnect(&client, &NetworkManager::bookDownloadProgress, &app, nullptr);
        if (lastByteNs == 0)
            lastByteNs = doneNs;
        transferSeconds.push_back(lastByteNs / 1e9);
        firstByteMs.push_back(firstByteNs / 1e6);
        installMs.push_back((doneNs - lastByteNs) / 1e6);

        // curl fetching the same answer, once into a file beside the books, as the
        // reader stores it, and once into /dev/null. The installed file is larger
        // than the answer: the reader adds the search index to it.
        const QString curlFile = booksPath() + QStringLiteral("curl.download");
        for (const QString& target : { curlFile, QStringLiteral("/dev/null") }) {
            QProcess curl;
            curl.start(QStringLiteral("curl"),
                { QStringLiteral("-s"), QStringLiteral("--cacert"), server.caFile(), QStringLiteral("-o"), target,
                    QStringLiteral("-w"), QStringLiteral("%{size_download} %{speed_download}"),
                    QStringLiteral("--data"), fields, address });
            if (!curl.waitForFinished(600000) || curl.exitCode() != 0)
                return fail("curl failed (is the curl package installed?)");
            const QList<QByteArray> figures = curl.readAllStandardOutput().split(' ');
            bytes = figures.value(0).toLongLong();
            if (figures.size() != 2 || bytes <= 0 || bytes > QFileInfo(installed).size())
                return fail("curl fetched no book");
            (target == curlFile ? curlMbPerSecond : curlNullMbPerSecond)
                .push_back(figures.at(1).toDouble() / 1048576.0);
        }
        QFile::remove(curlFile);

        // Qt's own floor: a bare QNetworkAccessManager on a fresh connection, as
        // the reader's download, reading the same answer and dropping it.
        QNetworkAccessManager bare;
        QNetworkRequest request { QUrl(address) };
        request.setSslConfiguration(ServerConfig::current().sslConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        request.setRawHeader("Connection", "close");
        QElapsedTimer qtClock;
        qtClock.start();
        QNetworkReply* reply = bare.post(request, fields.toUtf8());
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!waitFor(done, 600000))
            return fail("the bare Qt download failed");
        qtSeconds.push_back(qtClock.nsecsElapsed() / 1e9);
        delete reply;
    }

    std::vector<double> mbPerSecond, qtMbPerSecond;
    for (const double seconds : qtSeconds)
        qtMbPerSecond.push_back(bytes / 1048576.0 / seconds);
    for (const double seconds : transferSeconds)
        mbPerSecond.push_back(bytes / 1048576.0 / seconds);
    const double ours = median(mbPerSecond);
    const double theirs = median(curlMbPerSecond);
    std::printf("full-size book: %.1f MB, %d runs each\n", bytes / 1048576.0, runs);
    std::printf("throughput:     reader %.1f MB/s, curl into a file %.1f MB/s; curl/reader %.2fx (goal <= 1.2x)\n",
        ours, theirs, theirs / ours);
    std::printf("                curl into /dev/null %.1f MB/s; curl/reader %.2fx\n", median(curlNullMbPerSecond),
        median(curlNullMbPerSecond) / ours);
    std::printf("                bare QNetworkAccessManager %.1f MB/s; curl/bare Qt %.2fx\n", median(qtMbPerSecond),
        theirs / median(qtMbPerSecond));
    std::printf("                reader's first progress after %.1f ms (request set-up and the first bytes)\n",
        median(firstByteMs));
    std::printf("memory:         resident %ld KiB before, at most %ld KiB during the transfer (+%ld KiB)\n", baselineKb,
        peakDuringKb, peakDuringKb - baselineKb);
    std::printf("last byte to a readable book (key check, index build, rename): median %.0f ms\n", median(installMs));
    return 0;
}
