// The update manager against the publisher's own server over HTTPS (no
// release, a newer release, reuse of a package already there, a tampered
// package, the server gone) and against canned answers the real server never
// gives (empty and unreadable ones, releases that are unsigned, signed by
// another key or older, a package that drips in); and the pure protocol functions.
#include "cannedserver.h"
#include "packagemaker.h"
#include "programversion.h"
#include "serverconfig.h"
#include "signature.h"
#include "testsupport.h"
#include "updatemanager.h"
#include "updateprotocol.h"
#include "updateserver.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// Each seed always yields the same bytes, so a row or test can rebuild identical content; seed 3
// is used twice below and gives the same 5000 bytes both times.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    // Qt::Uninitialized skips zero-filling because the loop overwrites every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Succeeds only when the file opens and the whole buffer is written, so a short write counts
    // as failure; the file closes when it goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so callers cannot tell it from an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every signal the manager gives, watched at once.
struct UpdateSpies
{
    // The spies connect at construction, so they must exist before doCheckUpdate is called or
    // early signals are missed.
    explicit UpdateSpies(UpdateManager* manager)
        : ready(manager, &UpdateManager::updatesAreReady)
        , failed(manager, &UpdateManager::downloadFailed)
        , progress(manager, &UpdateManager::downloadProgress)
        , upToDate(manager, &UpdateManager::upToDate)
    {
    }
    // Waits for the flow to end one way or the other.
    bool waitForEnd(int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // Polls in 20 ms steps; qWait runs the event loop, which lets network replies and timers
        // in the manager proceed. Progress is not an ending, so only the other three spies stop
        // the loop.
        while (ready.isEmpty() && failed.isEmpty() && upToDate.isEmpty() && timer.elapsed() < ms)
            QTest::qWait(20);
        // False means the time ran out with no ending signal.
        return !(ready.isEmpty() && failed.isEmpty() && upToDate.isEmpty());
    }
    QSignalSpy ready;
    QSignalSpy failed;
    QSignalSpy progress;
    QSignalSpy upToDate;
};

// The file name expected for the update from 1.0.1 to 1.0.2, checked against
// UpdateProtocol::packageFilePath further down and used under the program's updates folder.
const QString packageName = QStringLiteral("ravsal-1.0.1-1.0.2.rvq");

struct KeyPair
{
    std::string secret;
    std::string publicText;
};

KeyPair newKeyPair()
{
    KeyPair keys;
    // Both strings are filled through the function's out-parameters.
    vadrix::generateKeyPair(keys.secret, keys.publicText);
    return keys;
}

// An update package as the publisher makes it: the program's one file replaced by
// `content`, named for the update from 1.0.1, for `version`, signed with `secretKey`
// (unsigned when empty).
QByteArray makePackage(const QByteArray& content, uint version, const std::string& secretKey)
{
    // The temporary folder and everything built in it are removed when this function returns, so
    // the package is read into memory first.
    QTemporaryDir work;
    const QString oldTree = work.filePath(QStringLiteral("old")), newTree = work.filePath(QStringLiteral("new"));
    QDir().mkpath(oldTree);
    QDir().mkpath(newTree);
    // The old tree is always the same one file, so only the new content, version and key differ
    // between packages.
    writeFile(oldTree + QStringLiteral("/ravsal"), "program 1.0.1");
    writeFile(newTree + QStringLiteral("/ravsal"), content);
    ravsal::package::PackageOptions options;
    options.version = version;
    options.secretKey = secretKey;
    ravsal::package::PackageSummary summary;
    std::string error;
    const QString file = work.filePath(packageName);
    // A failure is only logged; the package file then may not exist and the function returns what
    // readFile gives, which callers guard against with size or emptiness checks.
    if (!ravsal::package::makePackage(
            oldTree.toStdString(), newTree.toStdString(), file.toStdString(), options, summary, error))
        qWarning("%s", error.c_str());
    return readFile(file);
}

QByteArray checksumLine(uint version, const QByteArray& package)
{
    // Builds "version-hex SHA-256", e.g. "100002-" followed by 64 hex digits, the form
    // parseChecksumLine accepts.
    return QByteArray::number(version) + '-' + QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestUpdateManager : public QObject
{
    Q_OBJECT

private:
    // The publisher's HTTPS server, started once in initTestCase and shared by every server test.
    UpdateServer m_server;
    // The release published in aNewerReleaseIsDownloadedWithProgress; later server tests depend on
    // it being set there first.
    QByteArray m_package;
    // A fresh program folder for each test, replaced in init; reassigning the pointer deletes the
    // previous folder.
    std::unique_ptr<QTemporaryDir> m_program;
    // Generated once per test object; its public half is written as publisher.pub into every
    // program folder.
    const KeyPair m_publisher = newKeyPair();
    // A second, unrelated key pair whose signatures must be refused.
    const KeyPair m_impostor = newKeyPair();

    // A hostile server over HTTPS: the test's canned server with an authority
    // of its own, trusted while the object lives.
    struct HostileServer
    {
        // Declared first so it exists before the constructor body asks for its URL and authority
        // file.
        CannedServer canned { CannedServer::Transport::Tls };
        // Member initializers run before the constructor body, so this holds the configuration in
        // force before the hostile one replaces it.
        const ServerConfig trusted = ServerConfig::current();
        // Makes the canned server the trusted one for as long as this object lives.
        HostileServer() { ServerConfig::setCurrent(ServerConfig(canned.url(), canned.caFile())); }
        // Restores the earlier configuration even when a QVERIFY returns early from the test.
        ~HostileServer() { ServerConfig::setCurrent(trusted); }
    };

    std::unique_ptr<UpdateManager> makeManager(const QUrl& server)
    {
        // The manager gets the server as a string and the per-test program folder as its
        // installation.
        return std::make_unique<UpdateManager>(server.toString(), m_program->path());
    }
    // Where a downloaded or reused package is expected to sit inside the program folder.
    QString packagePath() const { return m_program->path() + QStringLiteral("/updates/") + packageName; }

private slots:
    // ---- pure protocol

    void versionTextHasNoPadding_data()
    {
        QTest::addColumn<uint>("version");
        QTest::addColumn<QString>("text");
        // The rows show the encoding: major times 100000 plus minor times 1000 plus patch, e.g.
        // 102003 is 1.2.3 and 1100000 is 11.0.0.
        QTest::addRow("own") << 100001u << QStringLiteral("1.0.1");
        QTest::addRow("next") << 100002u << QStringLiteral("1.0.2");
        QTest::addRow("all three parts") << 102003u << QStringLiteral("1.2.3");
        QTest::addRow("two-digit major") << 1100000u << QStringLiteral("11.0.0");
        QTest::addRow("zero") << 0u << QStringLiteral("0.0.0");
    }
    void versionTextHasNoPadding()
    {
        QFETCH(uint, version);
        QFETCH(QString, text);
        QCOMPARE(UpdateProtocol::versionText(version), text);
    }

    void answersParseOnlyWhenWellFormed_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("isVersion");
        QTest::addColumn<bool>("isChecksumLine");
        // 64 hex digits are 32 bytes, the size of a SHA-256 digest.
        const QByteArray hex(64, 'a');
        QTest::addRow("version") << QByteArray("100002") << true << false;
        // A trailing line feed is tolerated for a version answer.
        QTest::addRow("version with line feed") << QByteArray("100002\n") << true << false;
        QTest::addRow("empty") << QByteArray() << false << false;
        QTest::addRow("words") << QByteArray("<html>busy</html>") << false << false;
        QTest::addRow("digits then text") << QByteArray("100002abc") << false << false;
        QTest::addRow("negative") << QByteArray("-100002") << false << false;
        // Larger than a 32-bit unsigned value can hold, so it must be rejected rather than
        // wrapped.
        QTest::addRow("too large") << QByteArray("99999999999") << false << false;
        QTest::addRow("checksum line") << QByteArray("100002-" + hex) << false << true;
        // Each row is fed to both parsers, so a checksum line must never pass as a version and the
        // reverse.
        QTest::addRow("two hyphens") << QByteArray("100002-" + hex + "-1") << false << false;
        QTest::addRow("short digest") << QByteArray("100002-abcd") << false << false;
        QTest::addRow("digest not hex") << QByteArray("100002-" + QByteArray(64, 'z')) << false << false;
        QTest::addRow("no version") << QByteArray("-" + hex) << false << false;
    }
    void answersParseOnlyWhenWellFormed()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, isVersion);
        QFETCH(bool, isChecksumLine);
        // The same variable receives both parse results; it is checked only after a successful
        // checksum parse.
        uint version = 0;
        QByteArray digest;
        QCOMPARE(UpdateProtocol::parseVersion(answer, version), isVersion);
        QCOMPARE(UpdateProtocol::parseChecksumLine(answer, version, digest), isChecksumLine);
        if (isChecksumLine) {
            QCOMPARE(version, 100002u);
            // The digest comes back as raw bytes, not as the hex text it was sent in.
            QCOMPARE(digest, QByteArray::fromHex(QByteArray(64, 'a')));
        }
    }

    void updaterGetsItsThreeArguments()
    {
        const QStringList arguments = UpdateProtocol::updaterArguments(
            QStringLiteral("/opt/ravsal/updates/") + packageName, QStringLiteral("/opt/ravsal/ravsal"));
        QCOMPARE(arguments.size(), 3);
        QCOMPARE(arguments.at(0), QStringLiteral("/forusevadrixebookonly"));
        // Paths are passed in native form, so on Windows the slashes become backslashes.
        QCOMPARE(arguments.at(1), QDir::toNativeSeparators(QStringLiteral("/opt/ravsal/updates/") + packageName));
        QCOMPARE(arguments.at(2), QDir::toNativeSeparators(QStringLiteral("/opt/ravsal/ravsal")));
#ifdef Q_OS_WIN
        QCOMPARE(UpdateProtocol::updaterExecutableName(), QStringLiteral("vadrixupdate.exe"));
        QCOMPARE(UpdateProtocol::programExecutableName(), QStringLiteral("ravsal.exe"));
#else
        QCOMPARE(UpdateProtocol::updaterExecutableName(), QStringLiteral("vadrixupdate"));
        QCOMPARE(UpdateProtocol::programExecutableName(), QStringLiteral("ravsal"));
#endif
        // Only the file name is compared, so the folder's separator style does not matter.
        QCOMPARE(QFileInfo(UpdateProtocol::packageFilePath(QStringLiteral("/x/updates"), 100001, 100002)).fileName(),
            packageName);
    }

    // ---- against the publisher's server

    void initTestCase()
    {
        QString error;
        // Runs once before all tests; any failure here stops every server test from running.
        QVERIFY2(m_server.init(error), qPrintable(error));
        QVERIFY2(m_server.start(error), qPrintable(error));
        // Sets the process-wide configuration so managers trust this server's certificate
        // authority.
        ServerConfig::setCurrent(ServerConfig(m_server.url(), m_server.caFile()));
    }

    // Every installation carries the publisher's public key beside the program.
    void init()
    {
        // Qt Test calls init before each test function and before each data row, so every run
        // starts with an empty folder.
        m_program = std::make_unique<QTemporaryDir>();
        QVERIFY(writeFile(
            m_program->filePath(QStringLiteral("publisher.pub")), QByteArray::fromStdString(m_publisher.publicText)));
    }

    // Runs first among the server tests: nothing is published yet.
    void withoutAReleaseTheProgramIsUpToDate()
    {
        // Qt Test runs private slots in declaration order, so this runs before any release is
        // added to the server.
        auto manager = makeManager(m_server.url());
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd());
        QCOMPARE(spies.upToDate.count(), 1);
        // Up to date must mean no download was started at all.
        QCOMPARE(spies.ready.count() + spies.failed.count() + spies.progress.count(), 0);
        // The updates folder is not created when there is nothing to fetch.
        QVERIFY(!QFileInfo::exists(m_program->path() + QStringLiteral("/updates")));
    }

    void aNewerReleaseIsDownloadedWithProgress()
    {
        // The program file becomes 300 KiB of random bytes, saved in m_package for the tests that
        // follow.
        m_package = makePackage(randomBytes(300 * 1024, 7), 100002, m_publisher.secret);
        // Guards against a failed makePackage, which would leave an empty or tiny result.
        QVERIFY(m_package.size() > 300 * 1024);
        QTemporaryDir publisher;
        const QString file = publisher.filePath(QStringLiteral("release.rvq"));
        QVERIFY(writeFile(file, m_package));
        QString error;
        // Publishes version 100002 on the shared server; from here on every check against it finds
        // this release.
        QVERIFY2(m_server.addRelease(100002, file, error), qPrintable(error));

        auto manager = makeManager(m_server.url());
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd());
        QCOMPARE(spies.failed.count(), 0);
        QCOMPARE(spies.ready.count(), 1);
        QCOMPARE(manager->packageFilePath(), packagePath());
        QCOMPARE(readFile(packagePath()), m_package);
        QVERIFY(!spies.progress.isEmpty());
        // The final progress signal reports received and total both equal to the package size.
        QCOMPARE(spies.progress.last().at(0).toLongLong(), qlonglong(m_package.size()));
        QCOMPARE(spies.progress.last().at(1).toLongLong(), qlonglong(m_package.size()));
        // Received counts must never go backwards between progress signals.
        qlonglong previous = -1;
        for (const QList<QVariant>& step : qAsConst(spies.progress)) {
            QVERIFY(step.at(0).toLongLong() >= previous);
            previous = step.at(0).toLongLong();
        }
    }

    void anIdenticalPackageAlreadyThereIsReused()
    {
        QVERIFY(!m_package.isEmpty());
        QVERIFY(QDir().mkpath(m_program->path() + QStringLiteral("/updates")));
        QVERIFY(writeFile(packagePath(), m_package));
        // Back-dates the copy by an hour; a rewrite would give it the current time, so an
        // unchanged time proves reuse.
        const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(-3600);
        {
            QFile file(packagePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // setFileTime needs an open file; the inner scope closes it before the manager looks
            // at it.
            QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        }
        auto manager = makeManager(m_server.url());
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd());
        QCOMPARE(spies.ready.count(), 1);
        QCOMPARE(spies.progress.count(), 0); // no package download
        // Compared in whole seconds, since file systems keep times at different precisions.
        QCOMPARE(QFileInfo(packagePath()).lastModified().toUTC().toSecsSinceEpoch(), written.toSecsSinceEpoch());
    }

    void aDifferentPackageAlreadyThereIsReplaced()
    {
        QVERIFY(QDir().mkpath(m_program->path() + QStringLiteral("/updates")));
        // A 1000-byte prefix cannot match the checksum line, so the manager must fetch the full
        // package again.
        QVERIFY(writeFile(packagePath(), m_package.left(1000)));
        auto manager = makeManager(m_server.url());
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd());
        QCOMPARE(spies.ready.count(), 1);
        QVERIFY(!spies.progress.isEmpty());
        QCOMPARE(readFile(packagePath()), m_package);
    }

    // Nothing calls this in the normal flow; when something does, the updater
    // is replaced only by a complete download, and stays executable.
    void theUpdaterIsRefreshedOnlyByACompleteDownload()
    {
        // The updater sits directly in the program folder, beside publisher.pub.
        const QString updater = m_program->path() + QLatin1Char('/') + UpdateProtocol::updaterExecutableName();
        QVERIFY(writeFile(updater, "old updater"));
        {
            auto manager = makeManager(m_server.url());
            QSignalSpy ready(manager.get(), &UpdateManager::patcherIsReady);
            manager->doCheckPatcherUpdate();
            // With no updater release yet, patcherIsReady still comes, and the file stays as it
            // was.
            QVERIFY(ready.wait(10000));
            QCOMPARE(readFile(updater), QByteArray("old updater")); // nothing newer published
        }
        const QByteArray fresh = randomBytes(50000, 11);
        QTemporaryDir publisher;
        const QString file = publisher.filePath(QStringLiteral("vadrixupdate"));
        QVERIFY(writeFile(file, fresh));
        QString error;
        // Publishes updater release 1001 on the shared server for the final step of this test.
        QVERIFY2(m_server.addUpdaterRelease(1001, file, error), qPrintable(error));

        // A server that cuts the answer short leaves the old updater alone.
        CannedServer canned;
        // The canned paths have the manager ask with updater version 1000 and hear that 1001
        // exists, then get the 50000-byte body cut off.
        canned.set(QStringLiteral("/update/checkp=1000"), 200, "1001");
        CannedServer::Answer cut;
        cut.body = fresh;
        cut.mode = CannedServer::Mode::CloseMidBody;
        canned.set(QStringLiteral("/update/versionp=1000"), cut);
        {
            auto manager = makeManager(canned.url());
            QSignalSpy failed(manager.get(), &UpdateManager::downloadFailed);
            manager->doCheckPatcherUpdate();
            QVERIFY(failed.wait(10000));
            QCOMPARE(readFile(updater), QByteArray("old updater"));
            // The folder must hold exactly the old updater and the key, so no partial or temporary
            // file is left beside them.
            QStringList expected { QFileInfo(updater).fileName(), QStringLiteral("publisher.pub") };
            expected.sort();
            QCOMPARE(QDir(m_program->path()).entryList(QDir::Files, QDir::Name), expected);
        }

        auto manager = makeManager(m_server.url());
        QSignalSpy ready(manager.get(), &UpdateManager::patcherIsReady);
        QSignalSpy progress(manager.get(), &UpdateManager::downloadProgress);
        manager->doCheckPatcherUpdate();
        QVERIFY(ready.wait(10000));
        QCOMPARE(readFile(updater), fresh);
        // The replaced file must keep the executable permission the updater needs.
        QVERIFY(QFileInfo(updater).isExecutable());
        QCOMPARE(progress.count(), 0); // only the program's package reports progress
    }

    // Runs after the tests above: it alters what the server serves.
    void aTamperedPackageIsDeletedAndReported()
    {
        // The server's copy of the program's package (the updater's lies beside it).
        QString served;
        // The server also holds the updater's release file, so the program's package is picked by
        // its content.
        for (const QString& file : m_server.releaseFiles()) {
            if (readFile(file) == m_package)
                served = file;
        }
        QVERIFY(!served.isEmpty());
        QByteArray altered = m_package;
        // XOR with 0x5a always changes the middle byte, so the signature or checksum can no longer
        // match.
        altered[altered.size() / 2] = char(altered.at(altered.size() / 2) ^ 0x5a);
        QVERIFY(writeFile(served, altered));

        auto manager = makeManager(m_server.url());
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd());
        QCOMPARE(spies.failed.count(), 1);
        QCOMPARE(spies.ready.count(), 0);
        // The tampered download is removed, not left for a later run to reuse.
        QVERIFY(!QFileInfo::exists(packagePath()));
        // Puts the server's original copy back.
        QVERIFY(writeFile(served, m_package));
    }

    void aServerThatIsGoneIsReported()
    {
        // A port that was just free: nothing listens there.
        QTcpServer probe;
        // Port 0 lets the system choose a free port; closing it right away leaves nothing
        // listening, so the connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QUrl gone(QStringLiteral("https://127.0.0.1:%1/").arg(probe.serverPort()));
        probe.close();
        auto manager = makeManager(gone);
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd());
        QCOMPARE(spies.failed.count(), 1);
        // A gone server ends only in failure, never in up to date.
        QCOMPARE(spies.ready.count() + spies.upToDate.count(), 0);
    }

    // ---- answers the publisher's server never gives

    void badAnswersEndInAFailure_data()
    {
        QTest::addColumn<QByteArray>("check");
        QTest::addColumn<QByteArray>("checksum");
        QTest::addColumn<QByteArray>("package");
        const QByteArray package = randomBytes(5000, 3);
        // A valid checksum line for the valid package, so each row breaks exactly one answer.
        const QByteArray line = "100002-" + QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
        QTest::addRow("empty version answer") << QByteArray() << line << package;
        QTest::addRow("a page instead of a version") << QByteArray("<html>503</html>") << line << package;
        QTest::addRow("empty checksum line") << QByteArray("100002") << QByteArray() << package;
        QTest::addRow("checksum line without a digest") << QByteArray("100002") << QByteArray("100002") << package;
        QTest::addRow("checksum line with two hyphens") << QByteArray("100002") << QByteArray(line + "-3") << package;
        QTest::addRow("empty package") << QByteArray("100002") << line << QByteArray();
        // 4000 of 5000 bytes cannot match the announced digest.
        QTest::addRow("truncated package") << QByteArray("100002") << line << package.left(4000);
    }
    void badAnswersEndInAFailure()
    {
        QFETCH(QByteArray, check);
        QFETCH(QByteArray, checksum);
        QFETCH(QByteArray, package);
        CannedServer canned;
        // One canned answer per step: the version check, the checksum line, then the package
        // itself.
        canned.set(QStringLiteral("/update/checks=100001"), 200, check);
        canned.set(QStringLiteral("/update/gets=100001"), 200, checksum);
        canned.set(QStringLiteral("/update/versions=100001"), 200, package);
        auto manager = makeManager(canned.url());
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        // The plain canned server answers at once, so 10 seconds is ample.
        QVERIFY(spies.waitForEnd(10000));
        QCOMPARE(spies.failed.count(), 1);
        QCOMPARE(spies.ready.count(), 0);
        // No failed answer may leave a package behind.
        QVERIFY(!QFileInfo::exists(packagePath()));
    }

    // Progress arrives while the package does, and a server that stops
    // sending half way is given up rather than waited for.
    void aStalledPackageShowsProgressThenFails()
    {
        const QByteArray package = randomBytes(400 * 1024, 5);
        CannedServer canned;
        canned.set(QStringLiteral("/update/checks=100001"), 200, "100002");
        canned.set(QStringLiteral("/update/gets=100001"), 200,
            "100002-" + QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
        CannedServer::Answer half;
        half.body = package;
        // HalfThenHang sends part of the body and then keeps the connection silent.
        half.mode = CannedServer::Mode::HalfThenHang;
        canned.set(QStringLiteral("/update/versions=100001"), half);
        auto manager = makeManager(canned.url());
        // With a 500 ms stall limit the test ends long before the 10-second wait.
        manager->setStallTimeout(500);
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd(10000));
        QCOMPARE(spies.failed.count(), 1);
        QCOMPARE(spies.ready.count(), 0);
        QVERIFY(!spies.progress.isEmpty());
        const qlonglong reached = spies.progress.last().at(0).toLongLong();
        // Some bytes but not all must have arrived before the manager gave up.
        QVERIFY2(reached > 0 && reached < package.size(), qPrintable(QString::number(reached)));
        // The total still reflects the full announced size even though the transfer stopped.
        QCOMPARE(spies.progress.last().at(1).toLongLong(), qlonglong(package.size()));
        QVERIFY(!QFileInfo::exists(packagePath()));
    }

    // A server (or whoever answers in its name) can send any package with a
    // matching checksum line: only a release signed with the installation's
    // publisher key and newer than this program is kept, downloaded or found
    // already there.
    void untrustedReleasesAreDeleted_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<bool>("keyInstalled");
        QTest::addColumn<QString>("verdict");
        const QByteArray program = randomBytes(20000, 9);
        // A correctly signed package, used only where the failure must come from the missing key.
        const QByteArray good = makePackage(program, 100002, m_publisher.secret);
        QTest::addRow("unsigned") << makePackage(program, 100002, std::string()) << true
                                  << QStringLiteral("the package is not signed; refused");
        QTest::addRow("signed by another key") << makePackage(program, 100002,
            m_impostor.secret) << true << QStringLiteral("the package's signature is not the publisher's; refused");
        QTest::addRow("an older release announced as newer")
            << makePackage(program, 100000, m_publisher.secret) << true
            << QStringLiteral("the package is release 100000, not newer than the installed 100001; refused");
        QTest::addRow("this program's own release")
            << makePackage(program, 100001, m_publisher.secret) << true
            << QStringLiteral("the package is release 100001, not newer than the installed 100001; refused");
        QTest::addRow("no publisher key installed")
            << good << false
            << QStringLiteral(
                   "no readable publisher key is installed (built in or publisher.pub); no package can be trusted");
        QTest::addRow("no package at all")
            << randomBytes(5000, 3) << true << QStringLiteral("The package is not an update package:");
    }
    void untrustedReleasesAreDeleted()
    {
        QFETCH(QByteArray, package);
        QFETCH(bool, keyInstalled);
        QFETCH(QString, verdict);
        // Guards against a makePackage failure, which would turn every row into the same empty
        // case.
        QVERIFY(!package.isEmpty());
        // Without the key file, even a well-signed package must be refused.
        if (!keyInstalled)
            QVERIFY(QFile::remove(m_program->filePath(QStringLiteral("publisher.pub"))));
        HostileServer hostile;
        CannedServer& canned = hostile.canned;
        canned.set(QStringLiteral("/update/checks=100001"), 200, "100002");
        canned.set(QStringLiteral("/update/gets=100001"), 200, checksumLine(100002, package));
        canned.set(QStringLiteral("/update/versions=100001"), 200, package);
        // First pass downloads the package; second pass finds the same bytes already in the
        // updates folder.
        for (const bool alreadyThere : { false, true }) {
            if (alreadyThere) {
                QVERIFY(QDir().mkpath(m_program->path() + QStringLiteral("/updates")));
                QVERIFY(writeFile(packagePath(), package));
            }
            // A new log capture each pass, so the verdict must appear in that pass's own critical
            // messages.
            TestSupport::LogCapture log;
            auto manager = makeManager(canned.url());
            UpdateSpies spies(manager.get());
            manager->doCheckUpdate();
            QVERIFY(spies.waitForEnd(10000));
            QCOMPARE(spies.failed.count(), 1);
            QCOMPARE(spies.ready.count(), 0);
            // The message names which pass left the file in place.
            QVERIFY2(!QFileInfo::exists(packagePath()), alreadyThere ? "found there" : "downloaded");
            const QStringList critical = log.criticalTexts();
            QVERIFY2(std::any_of(
                         critical.begin(), critical.end(), [&](const QString& line) { return line.contains(verdict); }),
                qPrintable(critical.join(QLatin1Char('\n'))));
        }
        // One fetch over both passes: the second pass refused and deleted the copy found there
        // without downloading again.
        QCOMPARE(canned.count(QStringLiteral("/update/versions=100001")), 1); // not fetched when already there
    }

    // A package that keeps arriving, a few bytes before the stall timeout each
    // time, is given up at the overall deadline.
    void aDrippedPackageFailsAtTheDeadline()
    {
        const QByteArray package = makePackage(randomBytes(20000, 4), 100002, m_publisher.secret);
        HostileServer hostile;
        CannedServer& canned = hostile.canned;
        canned.set(QStringLiteral("/update/checks=100001"), 200, "100002");
        canned.set(QStringLiteral("/update/gets=100001"), 200, checksumLine(100002, package));
        CannedServer::Answer drip;
        drip.body = package;
        drip.mode = CannedServer::Mode::Drip;
        // 10 bytes every 50 ms is 200 bytes a second, so even 20000 bytes would take 100 seconds,
        // far beyond the 1500 ms deadline.
        drip.dripBytes = 10;
        drip.dripIntervalMs = 50;
        canned.set(QStringLiteral("/update/versions=100001"), drip);
        TestSupport::LogCapture log;
        auto manager = makeManager(canned.url());
        // Gaps of 50 ms never reach the 2000 ms stall limit, and the limit is longer than the
        // deadline, so only the deadline can end this download.
        manager->setStallTimeout(2000);
        manager->setDownloadDeadline(1500);
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd(20000));
        QCOMPARE(spies.failed.count(), 1);
        QCOMPARE(spies.ready.count(), 0);
        QVERIFY(!spies.progress.isEmpty());
        // The deadline stops it before the last byte arrives.
        QVERIFY(spies.progress.last().at(0).toLongLong() < package.size());
        QVERIFY(!QFileInfo::exists(packagePath()));
        const QStringList critical = log.criticalTexts();
        QVERIFY2(std::any_of(critical.begin(), critical.end(),
                     [](const QString& line) { return line.contains(QStringLiteral("was not complete within 1500")); }),
            qPrintable(critical.join(QLatin1Char('\n'))));
    }

    // The panel is told the release's version and, when the server has them,
    // its notes; notes too long, not UTF-8 or endless are not shown.
    void theReleaseAndItsNotesAreAnnounced_data()
    {
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<QString>("shown"); // empty: none
        // The control character is dropped and the trailing spaces trimmed; the line break stays.
        QTest::newRow("text") << QByteArray("Қидирув тезлашди.\n\x07Хатолар тузатилди.  ")
                              << QStringLiteral("Қидирув тезлашди.\nХатолар тузатилди.");
        // One byte over the limit is enough to suppress the notes.
        QTest::newRow("too long") << QByteArray(UpdateProtocol::maxNotesBytes + 1, 'a') << QString();
        // A 3 MiB answer stands for one that never ends and must not be shown.
        QTest::newRow("endless") << QByteArray(3 * 1024 * 1024, 'a') << QString();
        // Bytes that are not valid UTF-8 are suppressed rather than shown garbled.
        QTest::newRow("not UTF-8") << QByteArray("a\xff\xfe") << QString();
        // Notes that are only whitespace count as none.
        QTest::newRow("blank") << QByteArray(" \n ") << QString();
    }
    void theReleaseAndItsNotesAreAnnounced()
    {
        QFETCH(QByteArray, notes);
        QFETCH(QString, shown);
        const QByteArray package = makePackage(randomBytes(20000, 5), 100002, m_publisher.secret);
        HostileServer hostile;
        CannedServer& canned = hostile.canned;
        canned.set(QStringLiteral("/update/checks=100001"), 200, "100002");
        canned.set(QStringLiteral("/update/gets=100001"), 200, checksumLine(100002, package));
        canned.set(QStringLiteral("/update/versions=100001"), 200, package);
        canned.set(QStringLiteral("/update/notes=100001"), 200, notes);
        auto manager = makeManager(canned.url());
        QSignalSpy found(manager.get(), &UpdateManager::releaseFound);
        QSignalSpy said(manager.get(), &UpdateManager::releaseNotesFound);
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd(10000));
        QCOMPARE(spies.ready.count(), 1);
        QCOMPARE(found.count(), 1);
        // releaseFound carries the announced version as its first argument.
        QCOMPARE(found.first().first().toUInt(), 100002u);
        // The notes may be fetched after the package is ready, so the count is retried; exactly
        // one request is made even when nothing is shown.
        QTRY_COMPARE(canned.count(QStringLiteral("/update/notes=100001")), 1);
        if (shown.isEmpty()) {
            // Gives a late releaseNotesFound time to appear before asserting there was none.
            QTest::qWait(300);
            QCOMPARE(said.count(), 0);
        } else {
            QTRY_COMPARE(said.count(), 1);
            QCOMPARE(said.first().first().toString(), shown);
        }
        QFile::remove(packagePath());
    }

    void theSameVersionAsksNothingMore()
    {
        CannedServer canned;
        // The server announces the installed version itself.
        canned.set(QStringLiteral("/update/checks=100001"), 200, "100001");
        auto manager = makeManager(canned.url());
        UpdateSpies spies(manager.get());
        manager->doCheckUpdate();
        QVERIFY(spies.waitForEnd(10000));
        QCOMPARE(spies.upToDate.count(), 1);
        // Leaves time for any further request to arrive; only the version check may have been
        // made.
        QTest::qWait(100);
        QCOMPARE(canned.requests().size(), 1);
        QCOMPARE(spies.ready.count() + spies.failed.count(), 0);
    }

    // The updater refuses anything not newer than "installed.version"; handing over
    // raises it to this program's version, never lowers it.
    void handingOverRecordsTheInstalledVersion_data()
    {
        // The record's form: the version number followed by a line feed.
        const QByteArray own = QByteArray::number(ProgramVersion::current()) + '\n';
        QTest::addColumn<QByteArray>("before"); // empty: no record
        QTest::addColumn<QByteArray>("after");
        QTest::addRow("no record") << QByteArray() << own;
        QTest::addRow("an older release recorded") << QByteArray::number(ProgramVersion::current() - 1) + '\n' << own;
        // A newer recorded release is kept, because handing over never lowers the record.
        QTest::addRow("a newer release recorded") << QByteArray::number(ProgramVersion::current() + 4) + '\n'
                                                  << QByteArray::number(ProgramVersion::current() + 4) + '\n';
        // "1.0.1" is not a plain number, so it is replaced with this program's version.
        QTest::addRow("a record that is no version") << QByteArray("1.0.1\n") << own;
    }
    void handingOverRecordsTheInstalledVersion()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString record = m_program->filePath(QStringLiteral("installed.version"));
        // An empty row means no record file exists before the hand-over.
        if (!before.isEmpty())
            QVERIFY(writeFile(record, before));
        // No updater in the program folder: the start fails and the test goes on.
        auto manager = makeManager(m_server.url());
        // The record is written even though starting the missing updater fails.
        manager->applyUpdates();
        QCOMPARE(readFile(record), after);
    }

    void cleanupTestCase()
    {
        // Stops the shared server after the last test.
        m_server.stop();
    }
};

// Runs the tests with a non-GUI application object, which is enough for the network and signal
// handling used here.
QTEST_GUILESS_MAIN(TestUpdateManager)
#include "tst_updatemanager.moc"
