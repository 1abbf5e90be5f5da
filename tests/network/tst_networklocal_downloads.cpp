// The network manager's downloads against canned answers: aborts, a book downloaded, prepared and installed (or the old
// one kept), covers and the downloader.
#include "tst_networklocal.h"

// Aborting everything and aborting one kind: a news route that never answers and a book download
// that sends half its body and then hangs keep both requests running until an abort ends them.
void TestNetworkLocal::abortOneKindAndAll()
{
    signIn();
    installOldBook();
    CannedServer::Answer never;
    never.mode = CannedServer::Mode::Never;
    m_server->set(QStringLiteral("/newapi/news/latest"), never);
    // The body must be over 4096 bytes, so the half sent before the hang is at least 2048 bytes,
    // enough for the temporary file waited on below to have a size.
    CannedServer::Answer half = newBookAnswer();
    half.mode = CannedServer::Mode::HalfThenHang;
    QVERIFY(half.body.size() > 4096);
    m_server->set(QStringLiteral("/newapi/site/downloadmedia"), half);

    LogCapture log;
    ErrorClassSpies classes(m_manager.get());
    AnswerRecorder news;
    QSignalSpy media(m_manager.get(), &NetworkManager::bookDownloadFinished);

    // With nothing running, aborting everything only writes the log line.
    m_manager->networkAbort(0);
    QVERIFY(log.texts().contains(QStringLiteral("All network requests have already stopped")));
    m_manager->networkAbort(UrlConstants::URL_NEWS); // nothing runs: nothing happens
    QCOMPARE(news.count(), 0);

    m_manager->requestNews(news);
    m_manager->requestNews(news); // the second aborts the first
    // The request aborted by the second still answers its recorder, once and not ok.
    QTRY_COMPARE(news.count(), 1);
    QCOMPARE(news.takeFirst().ok, false);
    // Aborting the news kind ends the second request, which also answers once, not ok.
    m_manager->networkAbort(UrlConstants::URL_NEWS);
    QTRY_COMPARE(news.count(), 1);
    QCOMPARE(news.takeFirst().ok, false);

    m_manager->requestMediaDownload(bookId);
    // Half of the book has arrived (progress lines are throttled by the transport).
    QTRY_VERIFY(QFileInfo(booksPath() + QStringLiteral("7.dbtmp")).size() > 0);
    m_manager->requestNews(news);
    // Both the download and the news request must be running, so that the one abort of all below
    // ends both.
    QTRY_COMPARE(m_manager->activeRequestCount(), 2);
    m_manager->networkAbort(0);
    QTRY_COMPARE(media.count(), 1);
    // The second argument of bookDownloadFinished is the success flag.
    QCOMPARE(media.takeFirst().at(1).toBool(), false);
    QTRY_COMPARE(news.count(), 1);
    QCOMPARE(news.takeFirst().ok, false);
    QCOMPARE(classes.raised(), QStringList()); // an abort by the user is no error
    // The download was aborted half way: the old book still opens, and the half is gone.
    QVERIFY(bookFinds(QStringLiteral("қадимги")));
    QVERIFY(!QFile::exists(booksPath() + QStringLiteral("7.dbtmp")));
}

// Each row gives the download's body, a DBToken header value and the texts bookDownloadFailed must
// carry, in order. An empty list means the signal is never emitted, as in the row without a
// DBToken. The status row expects the server's msg back as the given text. Every other row expects
// the client-error text.
void TestNetworkLocal::refusedOrBrokenDownloadKeepsOldBook_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("token"); // empty: no DBToken header
    QTest::addColumn<QStringList>("failedTexts");
    const QString clientText = UserMessage().clientError();
    // The new book is built under newKey and holds the word that the later tests search for once
    // it is installed.
    const QByteArray book = TestBooks::bytes(m_work.path(), newKey, QStringLiteral("янги"));
    QTest::addRow("status fail") << QByteArray(
        R"({"data":{"status":[{"errcode":402,"msg":"Kitob sotib olinmagan","status":"fail"}]}})")
                                 << QByteArray() << QStringList { QStringLiteral("Китоб сотиб олинмаган") };
    QTest::addRow("no DBToken") << book << QByteArray() << QStringList();
    QTest::addRow("DBToken with SQL") << book << QByteArray("x'; DROP TABLE books; --") << QStringList { clientText };
    // A token cut to the first 63 characters of the new key.
    QTest::addRow("DBToken of 63 digits") << book << newKey.left(63) << QStringList { clientText };
    // The old key cannot open a book built under the new one.
    QTest::addRow("wrong key") << book << oldKey << QStringList { clientText };
    QByteArray damaged = book;
    // Leaves the first 4096 bytes as they are and flips bits in every seventh byte after them.
    for (int i = 4096; i < damaged.size(); i += 7)
        damaged[i] = char(damaged.at(i) ^ 0x5A);
    QTest::addRow("damaged file") << damaged << newKey << QStringList { clientText };
    QTest::addRow("not a book") << QByteArray(5000, 'x') << newKey << QStringList { clientText };
}

// Whatever the failure, the book record keeps the old key and version 1, the old book still
// answers a search, and the temporary file is removed.
void TestNetworkLocal::refusedOrBrokenDownloadKeepsOldBook()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, token);
    QFETCH(QStringList, failedTexts);
    signIn();
    installOldBook();
    CannedServer::Answer answer;
    answer.body = body;
    // An empty token leaves the header out entirely; the row "no DBToken" relies on this.
    if (!token.isEmpty())
        answer.headers << qMakePair(QByteArray("DBToken"), token);
    m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
    QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
    QSignalSpy failed(m_manager.get(), &NetworkManager::bookDownloadFailed);
    m_manager->requestMediaDownload(bookId);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.takeFirst().at(1).toBool(), false);
    QStringList texts;
    // Every failure emission must name bookId. The texts are gathered in emission order, so an
    // empty expected list also proves that nothing was emitted.
    for (const QList<QVariant>& arguments : failed) {
        QCOMPARE(arguments.at(0).toUInt(), uint(bookId));
        texts << arguments.at(1).toString();
    }
    QCOMPARE(texts, failedTexts);
    // A fresh DbManager reads the book record as the install left it in the database.
    DbManager db;
    QCOMPARE(db.getBook(bookId).token(), oldKey);
    QCOMPARE(db.getBook(bookId).currentDbVersion(), 1u);
    QVERIFY(bookFinds(QStringLiteral("қадимги")));
    // No partial book is left behind.
    QVERIFY(!QFile::exists(booksPath() + QStringLiteral("7.dbtmp")));
}

void TestNetworkLocal::downloadInstallsAndIndexes()
{
    signIn();
    installOldBook();
    CannedServer::Answer answer = newBookAnswer();
    answer.announceLength = false; // the size is not known until the end
    m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
    QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
    QSignalSpy progress(m_manager.get(), &NetworkManager::bookDownloadProgress);
    m_manager->requestMediaDownload(bookId);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.takeFirst().at(1).toBool(), true);
    QVERIFY(!progress.isEmpty());
    // Without an announced length, each progress value is -1, meaning indeterminate, except a
    // final 100.
    for (const QList<QVariant>& arguments : progress)
        QVERIFY2(arguments.at(1).toInt() == -1 || arguments.at(1).toInt() == 100, "indeterminate until the end");
    const QByteArray request = m_server->requests().last();
    // The session, the book id and the next version, 2 after the installed 1, go both in the query
    // and in the form body checked on the next line.
    QVERIFY(request.startsWith("POST /newapi/site/downloadmedia?sessionID=s-1&id=7&dbVersion=2 "));
    QVERIFY(request.endsWith("\r\n\r\nsessionID=s-1&id=7&dbVersion=2"));
    DbManager db;
    QCOMPARE(db.getBook(bookId).token(), newKey);
    QCOMPARE(db.getBook(bookId).currentDbVersion(), 2u);
    QVERIFY(bookFinds(QStringLiteral("янги")));
    QVERIFY(!QFile::exists(booksPath() + QStringLiteral("7.dbtmp")));
}

// bookPreparing comes while the downloaded file exists and the record still holds the old key.
// bookDownloadFinished comes only after the install, when the file is gone and the new book
// answers searches.
void TestNetworkLocal::downloadFinishesWhenTheInstallHasEnded()
{
    signIn();
    installOldBook();
    CannedServer::Answer answer = newBookAnswer();
    m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
    QStringList order;
    bool installedWhenFinished = false;
    connect(m_manager.get(), &NetworkManager::bookPreparing, this, [&](uint id) {
        order << QStringLiteral("preparing %1").arg(id);
        // Nothing of the install is visible yet.
        if (QFile::exists(downloadFile()) && DbManager().getBook(bookId).token() == oldKey)
            order << QStringLiteral("old book in place");
    });
    // Handlers on one signal run in connection order, so "finished 1" comes before "book 7
    // finished 1"; arg() prints the bool true as 1.
    connect(m_manager.get(), &NetworkManager::bookDownloadFinished, this,
        [&](uint, bool ok) { order << QStringLiteral("finished %1").arg(ok); });
    connect(m_manager.get(), &NetworkManager::bookDownloadFinished, this, [&](uint id, bool ok) {
        order << QStringLiteral("book %1 finished %2").arg(id).arg(ok);
        installedWhenFinished = !QFile::exists(downloadFile()) && bookFinds(QStringLiteral("янги"));
    });
    QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
    m_manager->requestMediaDownload(bookId);
    QVERIFY(finished.wait(10000));
    QCOMPARE(order,
        QStringList({ QStringLiteral("preparing 7"), QStringLiteral("old book in place"), QStringLiteral("finished 1"),
            QStringLiteral("book 7 finished 1") }));
    QVERIFY(installedWhenFinished);
    QCOMPARE(DbManager().getBook(bookId).currentDbVersion(), 2u);
    // Drops the lambdas, which capture locals that end with this function.
    disconnect(m_manager.get(), nullptr, this, nullptr);
}

// A write transaction held on the downloaded file blocks its preparation. Meanwhile a news request
// is still answered. A second download of the same book sends nothing and leaves the file alone
// until the lock is released; then both downloads finish ok.
void TestNetworkLocal::aRequestIsAnsweredWhileTheIndexIsBuilt()
{
    signIn();
    installOldBook();
    CannedServer::Answer answer = newBookAnswer();
    m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
    m_server->set(QStringLiteral("/newapi/news/latest"), 200, QByteArray(R"({"data":[]})"));
    std::unique_ptr<BookConnection> holder;
    bool held = false;
    connect(m_manager.get(), &NetworkManager::bookPreparing, this, [&] {
        // exchange makes only the first bookPreparing take the lock; the second preparation, after
        // the rollback, runs freely.
        if (std::exchange(held, true))
            return;
        holder = std::make_unique<BookConnection>(downloadFile(), newKey);
        // BEGIN IMMEDIATE takes the write lock at once and holds it until the ROLLBACK below.
        QVERIFY(holder->exec(QStringLiteral("BEGIN IMMEDIATE")));
    });
    QSignalSpy preparing(m_manager.get(), &NetworkManager::bookPreparing);
    QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
    AnswerRecorder news;
    m_manager->requestMediaDownload(bookId);
    QVERIFY(preparing.wait(10000));
    QVERIFY(holder);
    m_manager->requestNews(news);
    QVERIFY(news.wait(10000));
    QCOMPARE(finished.count(), 0);
    QVERIFY(bookFinds(QStringLiteral("қадимги")));
    // Counts the download POSTs among all the requests the server has logged.
    const auto downloads = [this] {
        int count = 0;
        for (const QByteArray& request : m_server->requests())
            count += request.startsWith("POST /newapi/site/downloadmedia") ? 1 : 0;
        return count;
    };
    const int before = downloads();
    const qint64 size = QFileInfo(downloadFile()).size();
    m_manager->requestMediaDownload(bookId);
    QTest::qWait(200);
    // While the first download is still held, the second request has not reached the server, and
    // the file on disk is not rewritten.
    QCOMPARE(downloads(), before);
    QCOMPARE(QFileInfo(downloadFile()).size(), size);
    QVERIFY(holder->exec(QStringLiteral("ROLLBACK")));
    holder.reset();
    // Up to 20 s, because the first preparation only resumes after the rollback.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
    QCOMPARE(finished.at(0).at(1).toBool(), true);
    QCOMPARE(finished.at(1).at(1).toBool(), true);
    QCOMPARE(preparing.count(), 2);
    // The held-back request goes out exactly once after the first ends, and it gets a preparation
    // of its own.
    QCOMPARE(downloads(), before + 1);
    QVERIFY(bookFinds(QStringLiteral("янги")));
    disconnect(m_manager.get(), nullptr, this, nullptr);
}

// The book arrives with a valid key but without hadiths. It passes the download and starts
// preparation, and then the index build fails. The failure is logged as critical, the old book is
// kept, and the downloaded file and its -wal are removed.
void TestNetworkLocal::aFailedIndexBuildKeepsTheOldBook()
{
    signIn();
    installOldBook();
    CannedServer::Answer answer;
    answer.body = bookWithoutHadiths(m_work.path());
    // Guards against an empty fixture, which would fail earlier for another reason.
    QVERIFY(!answer.body.isEmpty());
    answer.headers << qMakePair(QByteArray("DBToken"), newKey);
    m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
    LogCapture log;
    QSignalSpy preparing(m_manager.get(), &NetworkManager::bookPreparing);
    QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
    QSignalSpy failed(m_manager.get(), &NetworkManager::bookDownloadFailed);
    m_manager->requestMediaDownload(bookId);
    QVERIFY(finished.wait(10000));
    QCOMPARE(preparing.count(), 1);
    // The finished signal carries the book id and false.
    QCOMPARE(finished.takeFirst(), QList<QVariant>({ bookId, false }));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(1).toString(), UserMessage().clientError());
    QVERIFY(log.criticalTexts()
                .join(QLatin1Char('\n'))
                .contains(QLatin1String("The search index of the downloaded book could not be built")));
    DbManager db;
    QCOMPARE(db.getBook(bookId).token(), oldKey);
    QCOMPARE(db.getBook(bookId).currentDbVersion(), 1u);
    QVERIFY(bookFinds(QStringLiteral("қадимги")));
    QVERIFY(!QFile::exists(downloadFile()));
    QVERIFY(!QFile::exists(downloadFile() + QStringLiteral("-wal")));
}

// A -wal file is planted beside the download path before the download starts. The fresh download
// must not take in its contents, so the word only the stray log holds is never found.
void TestNetworkLocal::aStrayLogBesideTheDownloadIsNotApplied()
{
    signIn();
    installOldBook();
    const QByteArray stray = strayLog(m_work.path());
    QVERIFY(!stray.isEmpty());
    QFile log(downloadFile() + QStringLiteral("-wal"));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write(stray);
    log.close();
    CannedServer::Answer answer = newBookAnswer();
    m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
    QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
    m_manager->requestMediaDownload(bookId);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.takeFirst().at(1).toBool(), true);
    QVERIFY(bookFinds(QStringLiteral("янги")));
    QVERIFY(!bookFinds(QStringLiteral("бегона")));
    // The base file, its -wal and its -shm must all be gone.
    for (const char* suffix : { "", "-wal", "-shm" })
        QVERIFY2(!QFile::exists(downloadFile() + QLatin1String(suffix)), suffix);
}

// The HTML answer for id 2 is dropped without a signal. id 1, asked twice while queued, is fetched
// and announced once.
void TestNetworkLocal::coverQueueStoresOnlyImages()
{
    // A 4 by 4 red PNG, encoded in memory.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    m_server->set(QStringLiteral("/cover/1"), 200, png);
    m_server->set(QStringLiteral("/cover/2"), 200, "<html>not an image</html>");
    ImageDownloader images;
    QSignalSpy finished(&images, &ImageDownloader::downloadImageFinished);
    images.requestFileDownload(m_server->url().resolved(QUrl(QStringLiteral("/cover/2"))), 2);
    images.requestFileDownload(m_server->url().resolved(QUrl(QStringLiteral("/cover/1"))), 1);
    images.requestFileDownload(m_server->url().resolved(QUrl(QStringLiteral("/cover/1"))), 1); // queued once
    QVERIFY(finished.wait(5000));
    // The first finished signal is for id 1, although id 2 was asked first, because id 2 yields no
    // image.
    QCOMPARE(finished.takeFirst().at(0).toUInt(), 1u);
    QTRY_COMPARE(images.queuedCount(), 0);
    QCOMPARE(m_server->count(QStringLiteral("/cover/1")), 1);
    QVERIFY(QFile::exists(bookImagePath() + QStringLiteral("1")));
    QVERIFY(!QFile::exists(bookImagePath() + QStringLiteral("2")));
    // A cover already there is announced at once, without traffic.
    images.requestFileDownload(m_server->url().resolved(QUrl(QStringLiteral("/cover/1"))), 1);
    // takeFirst emptied the spy, so a count of 1 right after the call shows the signal came inside
    // it, with no new hit on the server.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_server->count(QStringLiteral("/cover/1")), 1);
}

// A file URL and a URL on another host are refused before they are queued. A PNG declaring 40000
// by 40000, 5 MiB of non-image bytes and a redirect to another host are fetched but not stored.
// Only the 2400 by 3200 PNG is kept.
void TestNetworkLocal::hostileCoversAreNotStored()
{
    CannedServer::Answer bomb;
    bomb.body = CoverFixtures::pngDeclaring(40000, 40000);
    m_server->set(QStringLiteral("/cover/6"), bomb);
    m_server->set(QStringLiteral("/cover/7"), 200, QByteArray(5 * 1024 * 1024, 'x'));
    m_server->set(QStringLiteral("/cover/8"), 200, CoverFixtures::png(2400, 3200));
    CannedServer::Answer redirect;
    redirect.status = 301;
    redirect.headers << qMakePair(QByteArray("Location"), QByteArray("http://evil.example/c.png"));
    m_server->set(QStringLiteral("/cover/9"), redirect);
    ImageDownloader images;
    QSignalSpy finished(&images, &ImageDownloader::downloadImageFinished);
    const auto on = [&](const char* path) { return m_server->url().resolved(QUrl(QLatin1String(path))); };
    QUrl otherHost = on("/cover/1");
    // Same port and path as the server's URL; only the host differs, and the request is refused by
    // the queuedCount check below.
    otherHost.setHost(QStringLiteral("localhost"));
    images.requestFileDownload(QUrl(QStringLiteral("file:///etc/passwd")), 4);
    images.requestFileDownload(otherHost, 5);
    QCOMPARE(images.queuedCount(), 0);
    // Each id is the path's last segment, so "/cover/6" gives 6. The valid cover comes last, so
    // its single signal shows the others produced none.
    for (const char* path : { "/cover/6", "/cover/7", "/cover/9", "/cover/8" })
        images.requestFileDownload(on(path), QString::fromLatin1(path).section(QLatin1Char('/'), -1).toUInt());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toUInt(), 8u);
    QTRY_COMPARE(images.queuedCount(), 0);
    for (uint id : { 4u, 5u, 6u, 7u, 9u })
        QVERIFY2(!QFile::exists(bookCoverPath(id)), qPrintable(QString::number(id)));
    QImageReader stored(bookCoverPath(8));
    // Stored at 600 by 800, a quarter of each side of 2400 by 3200, with the aspect kept.
    QCOMPARE(stored.size(), QSize(600, 800));
    // The other-host request never reached the server's /cover/1.
    QCOMPARE(m_server->count(QStringLiteral("/cover/1")), 0);
}

// Each 404 raises failed exactly once, since the count must equal the loop index. The 20000-byte
// download then finishes once, with no further failures. The sink holds the whole body, and the
// last progress reports 20000 of 20000.
void TestNetworkLocal::downloaderReportsEachReplyOnce()
{
    m_server->set(QStringLiteral("/files/missing"), 404, "no");
    m_server->set(QStringLiteral("/files/package"), 200, QByteArray(20000, 'p'));
    Downloader downloader(m_server->url().toString());
    QSignalSpy failed(&downloader, &Downloader::failed);
    QSignalSpy finished(&downloader, &Downloader::finished);
    QSignalSpy processed(&downloader, &Downloader::processed);
    for (int i = 1; i <= 3; ++i) {
        QBuffer sink;
        downloader.start(QStringLiteral("files/missing"), &sink);
        QTRY_COMPARE(failed.count(), i);
    }
    QByteArray bytes;
    QBuffer sink(&bytes);
    downloader.start(QStringLiteral("files/package"), &sink);
    QVERIFY(finished.wait(5000));
    // The short wait lets any late duplicate signal be counted before the checks.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 3);
    QCOMPARE(bytes, QByteArray(20000, 'p'));
    QCOMPARE(processed.last().at(0).toLongLong(), 20000);
    QCOMPARE(processed.last().at(1).toLongLong(), 20000);
}
