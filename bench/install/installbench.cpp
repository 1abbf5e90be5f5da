// The window while a book is installed: a reader signed in on the publisher server on loopback
// reads one book, paging through its hadiths without pause, while the full-size demo book (26.7 MiB) is
// downloaded, checked, indexed and put in place. Every frame the window shows is timed (from one
// frameSwapped to the next) with the software renderer, first while only scrolling, then during
// the install. Prints the longest frame and the p99 of both.
#include "fonts.h"
#include "manager.h"
#include "publisherfixture.h"
#include "qmltypes.h"
#include "serverconfig.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Two book ids on the publisher server. fullSizeBook is the one installed while frames are timed,
// and readBook is the one kept open and paged through. Both are bought before either is
// downloaded.
constexpr uint fullSizeBook = 2;
constexpr uint readBook = 3;

int fail(const char* what)
{
    std::fprintf(stderr, "install_bench: %s\n", what);
    return 1;
}

// The spy is checked first because the signal may have fired before waiting starts. wait only
// counts a new emission, so it would block until the timeout and report failure.
bool waitFor(QSignalSpy& spy, int ms = 120000)
{
    return !spy.isEmpty() || spy.wait(ms);
}

// Pays for a book as the purchase page's form does.
bool buy(const PublisherServer& server, const QString& session, uint bookId)
{
    QNetworkAccessManager browser;
    QNetworkRequest pay(QUrl(server.url().toString() + QStringLiteral("newapi/site/payment")));
    pay.setSslConfiguration(ServerConfig::current().sslConfiguration());
    pay.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("id"), QString::number(bookId));
    form.addQueryItem(QStringLiteral("sessionID"), session);
    QNetworkReply* paid = browser.post(pay, form.query(QUrl::FullyEncoded).toUtf8());
    QSignalSpy done(paid, &QNetworkReply::finished);
    // Success needs both the finished signal within two minutes and HTTP status 200. A timeout or
    // any other status gives false.
    const bool ok = waitFor(done) && paid->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    delete paid;
    return ok;
}

QQuickItem* findItem(QObject* root, const char* name)
{
    return root->findChild<QQuickItem*>(QLatin1String(name));
}

struct Frames
{
    std::vector<double> ms;
    double longest() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double p99() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // The index is floor(0.99 × n), clamped to the last element. With 250 frames it picks
        // sorted[247], the 248th smallest. With 100 or fewer frames it is the longest frame.
        return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(0.99 * double(sorted.size())))];
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // Turning off every logging category keeps the reader's own log lines out of the printed
    // figures.
    qputenv("QT_LOGGING_RULES", "*=false");
    // A platform set by the caller is kept; otherwise offscreen lets the bench run without a
    // display. The software backend means every machine times the same renderer.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vadrix"));
    QCoreApplication::setApplicationName(QStringLiteral("RavsalInstallBench"));
    TestSupport::freshAppDataLocation();

    PublisherServer server;
    QString error;
    if (!server.start(error))
        return fail(qPrintable(error));
    ServerConfig::setCurrent(ServerConfig(server.url(), server.caFile()));
    registerApplicationFonts();
    registerQmlTypes();

    Manager manager;
    QQmlApplicationEngine engine;
    manager.setEngine(&engine);
    engine.rootContext()->setContextProperty(QStringLiteral("manager"), &manager);
    engine.load(QUrl(QStringLiteral("qrc:/src/qml/MainPage.qml")));
    // Exactly one root object, the main window, is expected; the cast below relies on it being a
    // QQuickWindow.
    if (engine.rootObjects().size() != 1)
        return fail("the window did not load");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    window->showNormal();
    window->setGeometry(0, 0, 1100, 750);

    // The spy is attached before the request so the finished signal cannot be missed. Its first
    // argument is read as the sign-in result.
    QSignalSpy signedIn(&manager.account(), &Account::userLoginRequestFinished);
    manager.account().requestUserLogin(
        QLatin1String(PublisherServer::phoneUser), QLatin1String(PublisherServer::password));
    if (!waitFor(signedIn) || !signedIn.first().at(0).toBool())
        return fail("sign-in failed");
    // Both purchases use the session id from sign-in, and the book list is requested only after
    // them.
    for (const uint book : { readBook, fullSizeBook }) {
        if (!buy(server, manager.account().getSessionId(), book))
            return fail("a purchase failed");
    }
    QSignalSpy listed(&manager.library(), &Library::bookListRequestFinished);
    manager.library().requestBookList();
    if (!waitFor(listed))
        return fail("no book list");
    manager.library().updateBookListModel();

    QSignalSpy readDownload(&manager.library(), &Library::bookDownloadFinished);
    manager.library().requestMediaDownload(readBook);
    // Argument 1 of bookDownloadFinished is the success flag. The book to read gets up to five
    // minutes.
    if (!waitFor(readDownload, 300000) || !readDownload.first().at(1).toBool())
        return fail("the book to read did not download");
    QSignalSpy opened(&manager, &Manager::bookOpened);
    if (!manager.updateBookModel(int(readBook)) || !waitFor(opened, 30000))
        return fail("the book to read did not open");
    // The list is found by objectName. Its count property must turn positive within 30 s before
    // timing starts, so the timed frames already show hadiths.
    QQuickItem* list = findItem(window, "hadithList");
    if (!list || !QTest::qWaitFor([&] { return list->property("count").toInt() > 0; }, 30000))
        return fail("no hadiths on screen");

    // Reading without pause: the window is asked for a frame at every tick, and every few ticks
    // the next hadith of the open book is read from it and shown, as paging through it does.
    QTimer frame;
    // 16 ms asks for about 60 frames a second. update only schedules a frame, so each shown frame
    // is marked by frameSwapped below.
    frame.setInterval(16);
    QObject::connect(&frame, &QTimer::timeout, window, &QQuickWindow::update);
    QTimer page;
    page.setInterval(100);
    uint hadith = 1;
    QObject::connect(&page, &QTimer::timeout, [&] {
        manager.updateHadithListByHadithId(hadith);
        // Hadith ids cycle through 1..400: after 400, 400 % 400 + 1 gives 1 again.
        hadith = hadith % 400 + 1;
    });
    QElapsedTimer clock;
    qint64 last = 0;
    Frames* recording = nullptr;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        // last > 0 skips the first swap of a phase, which has no previous frame to measure from. A
        // gap is stored only while recording points at a Frames.
        if (recording && last > 0)
            recording->ms.push_back(double(now - last) / 1e6);
        last = now;
    });
    clock.start();
    frame.start();
    page.start();

    Frames reading;
    recording = &reading;
    // Five seconds of reading alone give the baseline to compare the install against.
    QTest::qWait(5000);
    Frames installing;
    // Resetting last keeps the gap that spans the switch between phases out of the install's
    // frames.
    last = 0;
    recording = &installing;
    // A new, empty spy keeps the earlier bookDownloadFinished of readBook, still held by
    // readDownload, from being taken for the install's.
    QSignalSpy installed(&manager.library(), &Library::bookDownloadFinished);
    QElapsedTimer installClock;
    installClock.start();
    manager.library().requestMediaDownload(fullSizeBook);
    if (!waitFor(installed, 600000) || !installed.first().at(1).toBool())
        return fail("the full-size book did not install");
    const double installSeconds = double(installClock.elapsed()) / 1000.0;
    // Recording stops before the timers do, so no frame after the install's end is counted.
    recording = nullptr;
    frame.stop();
    page.stop();

    std::printf("reading only:      %zu frames, longest frame: %.0f ms, p99 %.0f ms\n", reading.ms.size(),
        reading.longest(), reading.p99());
    std::printf(
        "while installing:  %zu frames in %.1f s, longest frame: %.0f ms, p99 %.0f ms (goal: longest <= 50 ms)\n",
        installing.ms.size(), installSeconds, installing.longest(), installing.p99());
    std::printf("longest frame: %.0f ms\n", installing.longest());
    // The app data the run created is deleted, so leftover books do not carry into the next run.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    return 0;
}
