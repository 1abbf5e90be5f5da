// "ravsal-book install-demo": the demo books and the intro template land where
// the reader looks for them, readable with what the shelf stores, the installation
// records its version and, when asked, the reader keeps its server; a second run
// changes nothing.
#include "dbbookmanager.h"
#include "dbintromanager.h"
#include "dbmanager.h"
#include "paths.h"
#include "serverconfig.h"
#include "testsupport.h"
#include "toolrunner.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using ToolRunner::fingerprints;

class TestRavsalBookInstallDemo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_install;

    QString recordPath() const { return m_install + QStringLiteral("/installed.version"); }
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray readRecord() const { return readAll(recordPath()); }

    ToolRunner::Result install() const
    {
        return ToolRunner::run({ QStringLiteral("install-demo"), QStringLiteral("--install-dir"), m_install,
            QStringLiteral("--test-mode") });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_install = m_dir.filePath(QStringLiteral("app"));
        // The tool and this test share a home of their own, and the reader's identity in it.
        qputenv("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        QCoreApplication::setOrganizationName(QStringLiteral("Vadrix"));
        QCoreApplication::setApplicationName(QStringLiteral("Ravsal"));
        TestSupport::freshAppDataLocation();
    }

    void installsBooksShelfAndIntro()
    {
        const ToolRunner::Result r = install();
        QVERIFY2(r.exitCode == 0, r.err.constData());

        struct Expected
        {
            quint32 id;
            QString name;
            int kitaabs;
        };
        DbManager app;
        for (const Expected& expected : { Expected { 1, QStringLiteral("Саҳиҳи Бухорий (намуна)"), 3 },
                 Expected { 2, QStringLiteral("Намуна китоб (тўлиқ ҳажм)"), 97 } }) {
            const Book book = app.getBook(expected.id);
            QCOMPARE(book.name(), expected.name);
            QVERIFY(book.purchased());
            QVERIFY(book.downloaded());
            QCOMPARE(book.currentDbVersion(), 1u);
            QCOMPARE(book.lastDbVersion(), 1u);
            QCOMPARE(book.token().size(), 64);

            DbBookManager reader;
            // The index was built at install time, as after a download.
            QVERIFY(reader.setDbName(expected.id, book.token()));
            const QList<Kitaab*> kitaabs = reader.getKitaabList();
            QCOMPARE(kitaabs.size(), expected.kitaabs);
            const QList<Hadith*> hadiths = reader.getHadithListByBaab(reader.getFirstBaabId(kitaabs.first()->id()));
            qDeleteAll(kitaabs);
            QVERIFY(!hadiths.isEmpty());
            // The first three letters of a word of the first hadith find it.
            QString text = hadiths.first()->uzContent();
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            const QRegularExpressionMatch word = QRegularExpression(QStringLiteral("\\p{L}{3,}")).match(text);
            qDeleteAll(hadiths);
            QVERIFY(word.hasMatch());
            QVERIFY(reader.getSearchedHadithRows(word.captured().left(3)) > 0);
        }

        // The updater's floor: the reader built with this tool.
        QCOMPARE(readRecord(), QByteArray::number(RAVSAL_READER_VERSION) + '\n');

        QVERIFY(QFile::copy(m_install + QStringLiteral("/muqaddima.db"), booksPath() + QStringLiteral("muqaddima.db")));
        DbIntroManager intro;
        const QList<IntroItem*> articles = intro.getIntroItemList(QString());
        QCOMPARE(articles.size(), 3);
        qDeleteAll(articles);
    }

    void secondRunChangesNothing()
    {
        const QMap<QString, QByteArray> books = fingerprints(booksPath());
        const QMap<QString, QByteArray> installed = fingerprints(m_install);
        const ToolRunner::Result r = install();
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.count("already"), 4);
        QCOMPARE(fingerprints(booksPath()), books);
        QCOMPARE(fingerprints(m_install), installed);
    }

    // An update may have recorded a later release since: it stays. Anything lower
    // would let the updater put an older release in place.
    void theInstalledVersionIsRaisedNeverLowered_data()
    {
        const QByteArray reader = QByteArray::number(RAVSAL_READER_VERSION) + '\n';
        QTest::addColumn<QByteArray>("before"); // empty: no record
        QTest::addColumn<QByteArray>("after");
        QTest::addRow("none") << QByteArray() << reader;
        QTest::addRow("an older release") << QByteArray::number(RAVSAL_READER_VERSION - 1) + '\n' << reader;
        QTest::addRow("a later release") << QByteArray::number(RAVSAL_READER_VERSION + 1000) + '\n'
                                         << QByteArray::number(RAVSAL_READER_VERSION + 1000) + '\n';
        QTest::addRow("no version") << QByteArray("1.0.1\n") << reader;
    }
    void theInstalledVersionIsRaisedNeverLowered()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFile::remove(recordPath());
        if (!before.isEmpty()) {
            QFile record(recordPath());
            QVERIFY(record.open(QIODevice::WriteOnly));
            record.write(before);
        }
        const ToolRunner::Result r = install();
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(readRecord(), after);
    }

    // The updater starts the reader without arguments: the server must be in its settings.
    void theServerIsKeptForEveryStart()
    {
        const QString server = QStringLiteral("https://127.0.0.1:4443/");
        const ToolRunner::Result r = ToolRunner::run(
            { QStringLiteral("install-demo"), QStringLiteral("--install-dir"), m_install, QStringLiteral("--server"),
                server, QStringLiteral("--ca-file"), QStringLiteral(AUTHORITY_PEM), QStringLiteral("--test-mode") });
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QSettings settings(
            QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vadrix"), QStringLiteral("Ravsal"));
        const ServerConfig config = ServerConfig::fromSettingsAndArguments(settings, { QStringLiteral("ravsal") });
        QCOMPARE(config.server(), QUrl(server));
        QCOMPARE(config.extraAuthorities().size(), 1);

        // A wrong address is refused before anything is installed or written.
        const QByteArray before = readAll(settings.fileName());
        const ToolRunner::Result refused = ToolRunner::run({ QStringLiteral("install-demo"),
            QStringLiteral("--install-dir"), m_dir.filePath(QStringLiteral("elsewhere")), QStringLiteral("--server"),
            QStringLiteral("http://127.0.0.1:4443/"), QStringLiteral("--test-mode") });
        QCOMPARE(refused.exitCode, 2);
        QCOMPARE(readAll(settings.fileName()), before);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("elsewhere"))));
    }

    void anotherBookUnderADemoIdIsLeftAlone()
    {
        const QString path = booksPath() + QStringLiteral("1.db");
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(booksPath() + QStringLiteral("2.db"), path)); // opens with book 2's key only
        const QMap<QString, QByteArray> books = fingerprints(booksPath());
        const ToolRunner::Result r = install();
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("holds another book"), r.err.constData());
        QCOMPARE(fingerprints(booksPath()), books);
    }
};

QTEST_GUILESS_MAIN(TestRavsalBookInstallDemo)
#include "tst_ravsalbook_installdemo.moc"
