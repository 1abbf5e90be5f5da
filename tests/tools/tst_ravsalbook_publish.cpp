// "ravsal-book build, intro, inspect and demo" as a publisher uses them: what is
// written reads back through the reader's own classes, and every failure says
// why, exits with the documented code and leaves every file as it was.
#include "booksource.h"
#include "bookwriter.h"
#include "dbbookmanager.h"
#include "dbintromanager.h"
#include "paths.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "testsupport.h"
#include "toolrunner.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ToolRunner::fingerprints;

namespace {
// Two different keys of 64 hexadecimal characters: keyA encrypts book.db and the files made from
// it, and keyB is a wrong key for all of them.
const QString keyA = QStringLiteral("AB").repeated(32);
const QString keyB = QStringLiteral("CD").repeated(32);

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one look the same.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; WriteOnly truncates a file that
// already exists.
bool writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
}

// Runs the ravsal-book executable as a child process with HOME inside the temporary folder. The
// files made in initTestCase are shared by every slot, so a slot that changes one works on a copy,
// and most failures are checked by comparing the folder's fingerprints before and after a run.
class TestRavsalBookPublish : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Handed to every child run; it is only filled in initTestCase, and while it is empty the
    // child would inherit this process's HOME.
    QProcessEnvironment m_environment;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    // Slots that need extra variables, such as a locale, call ToolRunner::run with a copy of
    // m_environment instead.
    ToolRunner::Result run(const QStringList& arguments) const { return ToolRunner::run(arguments, m_environment); }

    // No scratch copy of an inspected book may stay behind in the data locations.
    bool scratchLeft() const
    {
        // Any subfolder below share in the test home's .qttest folder, where the tool's data
        // locations go, counts as a scratch copy left behind.
        return !QDir(home() + QStringLiteral("/.qttest/share")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(home()));
        // The tool's data locations go below a home of the test's own.
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), home());

        // Every build and every reader check starts from this demo book; without it nothing else
        // can run.
        const QByteArray demo = readAll(QStringLiteral(DEMO_DIR "/demo-book.json"));
        QVERIFY(!demo.isEmpty());
        QVERIFY(writeAll(path(QStringLiteral("good.json")), demo));
        // Broken inputs for build: JSON cut off in the middle, a top-level array, two hadiths
        // sharing id 5, baabs given as text and two appendices sharing id 3.
        QVERIFY(writeAll(path(QStringLiteral("bad.json")), "{\"kitaabs\": [ {\"id\": 1,"));
        QVERIFY(writeAll(path(QStringLiteral("shape.json")), "[1, 2, 3]"));
        QVERIFY(writeAll(path(QStringLiteral("twice.json")),
            "{\"kitaabs\": [{\"id\": 1, \"number\": 1, \"baabs\": [{\"id\": 1, \"number\": 1, \"hadiths\": "
            "[{\"id\": 5, \"number\": 1}, {\"id\": 5, \"number\": 2}]}]}]}"));
        QVERIFY(writeAll(
            path(QStringLiteral("wrongtype.json")), "{\"kitaabs\": [{\"id\": 1, \"number\": 1, \"baabs\": \"x\"}]}"));
        QVERIFY(writeAll(path(QStringLiteral("twiceappendix.json")),
            "{\"kitaabs\": [], \"appendices\": [{\"id\": 3, \"title\": \"a\"}, {\"id\": 3, \"title\": \"b\"}]}"));
        // Files inspect must refuse: plain text and a zero-byte file.
        QVERIFY(writeAll(path(QStringLiteral("foreign.db")), "hello, this is not a database\n"));
        QVERIFY(writeAll(path(QStringLiteral("empty.db")), QByteArray()));

        BookSource book;
        QString error;
        QVERIFY2(parseBookSource(demo, book, error), qPrintable(error));
        // book.db is the reference book, encrypted with keyA; out.db is a copy, so the build
        // failures that target it show that an existing output stays as it was.
        QVERIFY2(writeBookDatabase(path(QStringLiteral("book.db")), keyA.toLatin1(), book, error), qPrintable(error));
        QVERIFY(QFile::copy(path(QStringLiteral("book.db")), path(QStringLiteral("out.db"))));

        // A copy the publisher protects, one with a damaged page, and one whose
        // last write was interrupted (its journal is still beside it).
        QVERIFY(QFile::copy(path(QStringLiteral("book.db")), path(QStringLiteral("readonly.db"))));
        // Owner and group may read but nobody may write, so a build into this file must fail with
        // "is read-only".
        QVERIFY(QFile::setPermissions(path(QStringLiteral("readonly.db")), QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(QFile::copy(path(QStringLiteral("book.db")), path(QStringLiteral("damaged.db"))));
        {
            QFile damaged(path(QStringLiteral("damaged.db")));
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            // Offset 3 * 4096 + 200 = 12488 lies inside the fourth 4096-byte page; 64 fixed bytes
            // written there damage that page and leave the first page as it was.
            QVERIFY(damaged.seek(3 * 4096 + 200));
            damaged.write(QByteArray(64, '\x21'));
        }
        QVERIFY(QFile::copy(path(QStringLiteral("book.db")), path(QStringLiteral("journal.db"))));
        // A journal file beside an intact copy makes it look like a write that was interrupted;
        // inspect must report the journal and leave both files as they are.
        QVERIFY(writeAll(path(QStringLiteral("journal.db-journal")), QByteArray(4096, '\x5c')));

        // An ordinary, unencrypted database with a book's table names.
        registerSqlCipherDriver();
        {
            // The connection never sets a key, so the file is written unencrypted, with one table
            // under a book's table name.
            QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("plain"));
            plain.setDatabaseName(path(QStringLiteral("plain.db")));
            QVERIFY(plain.open());
            QSqlQuery query(plain);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE ravsal_kitaab (id INTEGER PRIMARY KEY)")));
            // The query is finished and the connection closed inside the block, so both are gone
            // before removeDatabase drops the named connection.
            query.finish();
            plain.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }

    void helpNamesEveryCommand()
    {
        // The overall help must list each command indented by two spaces and followed by a space,
        // and each command's own help must open with its usage line.
        const ToolRunner::Result all = run({ QStringLiteral("--help") });
        QCOMPARE(all.exitCode, 0);
        for (const char* command : { "translit", "build", "intro", "inspect", "demo", "install-demo" }) {
            QVERIFY2(all.out.contains(QByteArray("  ") + command + ' '), command);
            const ToolRunner::Result one = run({ QLatin1String(command), QStringLiteral("--help") });
            QCOMPARE(one.exitCode, 0);
            QVERIFY2(one.out.startsWith(QByteArray("Usage: ravsal-book ") + command + ' '), one.out.constData());
        }
    }

    void buildThenInspectReadsAsTheReader()
    {
        const QString round = path(QStringLiteral("round.db"));
        // round.db is built from good.json with keyA; the summary counts are those of the demo
        // book.
        const ToolRunner::Result built
            = run({ QStringLiteral("build"), path(QStringLiteral("good.json")), round, QStringLiteral("--key"), keyA });
        QCOMPARE(built.exitCode, 0);
        QVERIFY2(
            built.out.contains("3 kitaabs, 5 baabs, 8 hadiths, 3 appendices, 2 introductions"), built.out.constData());
        // Taken after the build, so the later comparison measures inspect alone.
        const QMap<QString, QByteArray> before = fingerprints(m_dir.path());

        // What the reader's classes read from the same file.
        TestSupport::freshAppDataLocation();
        // The built file goes under the name the reader opens for book 7, so the reader's classes
        // read it as a downloaded book.
        QVERIFY(QFile::copy(round, booksPath() + QStringLiteral("7.db")));
        DbBookManager reader;
        QVERIFY(reader.setDbName(7, keyA.toLatin1()));
        // The reader's own hit count, which inspect's search line must repeat.
        const int hits = reader.getSearchedHadithRows(QStringLiteral("ният"));
        QVERIFY(hits > 0);
        const QList<Hadith*> hadith = reader.getHadithListByHadith(2);
        QCOMPARE(hadith.size(), 1);
        const QString uz = hadith.first()->uzContent();
        qDeleteAll(hadith);
        const QList<SearchedHadith*> page = reader.getSearchedHadithList(QStringLiteral("ният"), 1);
        QVERIFY(!page.isEmpty());
        // The first hit's snippet as the reader shows it; inspect must print the same text.
        const QString firstSnippet = page.first()->hadithName();
        qDeleteAll(page);
        // Closed before the tool runs so that this process does not hold the file open.
        reader.close();

        const ToolRunner::Result inspected = run({ QStringLiteral("inspect"), round, QStringLiteral("--key"), keyA,
            QStringLiteral("--hadith"), QStringLiteral("2"), QStringLiteral("--search"), QStringLiteral("ният") });
        QCOMPARE(inspected.exitCode, 0);
        const QString out = QString::fromUtf8(inspected.out);
        // The counts, the hadith with its Uzbek text as the reader read it, and the search with
        // the reader's count and first snippet must all appear in the output.
        for (const QString& line :
            QStringList { QStringLiteral("kitaabs: 3\n"), QStringLiteral("baabs: 5\n"), QStringLiteral("hadiths: 8\n"),
                QStringLiteral("appendices: 3 entries, 2 titles\n"), QStringLiteral("introductions: 2\n"),
                QStringLiteral("hadith 2 (number 2)"), QString(QStringLiteral("uz: ") + uz + QLatin1Char('\n')),
                QStringLiteral("search \"ният\": %1 hits\n").arg(hits), firstSnippet })
            QVERIFY2(out.contains(line), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(line, out)));
        // A successful inspect writes nothing to stderr.
        QVERIFY(inspected.err.isEmpty());

        // Inspect builds the search index on a copy only; the file stays as built.
        QCOMPARE(fingerprints(m_dir.path()), before);
        QVERIFY(!scratchLeft());
    }

    // Inspect searches Arabic as the reader does, however the words are vowelled
    // and whatever the locale the publisher's shell runs in.
    void inspectSearchesArabicAsTheReader_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("locale");
        // Each spelling is tried under a UTF-8 locale and under C, and in both the word must come
        // back in the UTF-8 output.
        for (const char* locale : { "C.UTF-8", "C" }) {
            QTest::addRow("plain, %s", locale) << QStringLiteral("الصلاة") << QString::fromLatin1(locale);
            QTest::addRow("vowelled, %s", locale) << QStringLiteral("ٱلصَّلَاةُ") << QString::fromLatin1(locale);
            QTest::addRow("ta marbuta as ha, %s", locale) << QStringLiteral("الصلاه") << QString::fromLatin1(locale);
        }
    }

    void inspectSearchesArabicAsTheReader()
    {
        QFETCH(QString, word);
        QFETCH(QString, locale);
        BookSource book;
        QString error;
        QVERIFY(parseBookSource(readAll(QStringLiteral(DEMO_DIR "/demo-book.json")), book, error));
        // The first two hadiths of the first baab get Arabic text: one fully vowelled, one plain
        // after an <arabicnum> tag, so every spelling must match past vowel marks and markup.
        auto& hadiths = book.kitaabs[0].baabs[0].hadiths;
        QVERIFY(hadiths.size() >= 2);
        hadiths[0].arContent = QStringLiteral("قَالَ رَسُولُ ٱللَّهِ r: ٱلصَّلَاةُ نُورٌ");
        hadiths[1].arContent = QStringLiteral("<arabicnum>2</arabicnum> الصلاة خير");
        const QString db = path(QStringLiteral("arabic.db"));
        // Removed first so each row writes a fresh database instead of meeting the previous row's
        // file.
        QFile::remove(db);
        QVERIFY2(writeBookDatabase(db, keyA.toLatin1(), book, error), qPrintable(error));

        // What the reader finds in the same file: every spelling finds both vowelled hadiths.
        TestSupport::freshAppDataLocation();
        // Named 8.db so the reader opens it as book 8.
        QVERIFY(QFile::copy(db, booksPath() + QStringLiteral("8.db")));
        DbBookManager reader;
        QVERIFY(reader.setDbName(8, keyA.toLatin1()));
        const int hits = reader.getSearchedHadithRows(word);
        QList<quint32> firstPage;
        const QList<SearchedHadith*> page = reader.getSearchedHadithList(word, 1);
        for (const SearchedHadith* hit : page)
            firstPage << hit->hadithId();
        qDeleteAll(page);
        reader.close();
        // Both edited hadiths must be on the reader's first page; inspect is then held to the
        // reader's count and to every id on that page.
        QVERIFY(firstPage.contains(hadiths[0].id) && firstPage.contains(hadiths[1].id));

        QProcessEnvironment environment = m_environment;
        // LC_ALL overrides every other locale variable; LANG is set too so that no part of the
        // locale comes from outside.
        environment.insert(QStringLiteral("LC_ALL"), locale);
        environment.insert(QStringLiteral("LANG"), locale);
        const ToolRunner::Result inspected = ToolRunner::run(
            { QStringLiteral("inspect"), db, QStringLiteral("--key"), keyA, QStringLiteral("--search"), word },
            environment);
        QCOMPARE(inspected.exitCode, 0);
        const QString out = QString::fromUtf8(inspected.out);
        QVERIFY2(out.contains(QStringLiteral("search \"%1\": %2 hits\n").arg(word).arg(hits)), qPrintable(out));
        // Each hit line starts with two spaces, "hadith", the id and a comma.
        for (const quint32 id : firstPage)
            QVERIFY2(out.contains(QStringLiteral("  hadith %1,").arg(id)), qPrintable(out));
    }

    // Inspect tells a file without an index, one an older reader indexed (which
    // the reader rebuilds) and one indexed as the reader indexes it now.
    void inspectTellsWhichSearchIndexTheFileHolds()
    {
        // A copy of book.db, so adding and rebuilding an index never touches the reference file.
        const QString db = path(QStringLiteral("indexed.db"));
        QFile::remove(db);
        QVERIFY(QFile::copy(path(QStringLiteral("book.db")), db));
        // Returns the "search index: " line without its line break, or the whole output and error
        // text when the run failed or printed no such line, so a failing QCOMPARE shows what came
        // out.
        const auto indexLine = [&] {
            const ToolRunner::Result inspected
                = ToolRunner::run({ QStringLiteral("inspect"), db, QStringLiteral("--key"), keyA }, m_environment);
            const QString out = QString::fromUtf8(inspected.out);
            const int from = out.indexOf(QLatin1String("search index: "));
            return inspected.exitCode == 0 && from >= 0 ? out.mid(from, out.indexOf(QLatin1Char('\n'), from) - from)
                                                        : QString::fromUtf8(inspected.out + inspected.err);
        };
        QCOMPARE(indexLine(), QStringLiteral("search index: not in the file (the reader builds it)"));

        registerSqlCipherDriver();
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("old"));
            old.setDatabaseName(db);
            QVERIFY(old.open());
            QSqlQuery query(old);
            QVERIFY(query.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(keyA)));
            QVERIFY(query.exec(QStringLiteral("CREATE VIRTUAL TABLE fts_hadith USING fts5(uz_content, ar_content)")));
            query.finish();
            old.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        // Fingerprint of indexed.db alone after the table is added: telling the index apart must
        // not rebuild it in the file.
        const QByteArray before = fingerprints(m_dir.path()).value(QStringLiteral("indexed.db"));
        QCOMPARE(indexLine(), QStringLiteral("search index: in the file, built by an older definition (the reader "
                                             "rebuilds it)"));
        QCOMPARE(fingerprints(m_dir.path()).value(QStringLiteral("indexed.db")), before);

        {
            DbBookManager reader;
            // Opening the file through the reader rebuilds the index in place; the block ends the
            // reader before inspect runs again.
            QVERIFY(reader.openFile(db, keyA.toLatin1()));
        }
        QCOMPARE(indexLine(), QStringLiteral("search index: in the file"));
    }

    void introTemplateOpensWithTheApplicationKey()
    {
        const QString target = path(QStringLiteral("muqaddima.db"));
        const ToolRunner::Result r
            = run({ QStringLiteral("intro"), QStringLiteral(DEMO_DIR "/muqaddima.json"), target });
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("3 articles"), r.out.constData());

        TestSupport::freshAppDataLocation();
        // Copied to the name the intro manager opens in booksPath().
        QVERIFY(QFile::copy(target, booksPath() + QStringLiteral("muqaddima.db")));
        DbIntroManager intro;
        const QList<IntroItem*> items = intro.getIntroItemList(QString());
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.first()->title(), QStringLiteral("Ҳадис илми ҳақида"));
        qDeleteAll(items);
        QFile::remove(target);
    }

    void demoIsDeterministic()
    {
        // Runs demo with the word list and fixed sizes of 3 kitaabs, 6 baabs and 15 hadiths;
        // `output` adds the output option and its target.
        auto demo = [&](const QString& seed, const QStringList& output) {
            return run(
                QStringList { QStringLiteral("demo"), QStringLiteral("--seed"), seed, QStringLiteral("--words"),
                    QStringLiteral(UZ_WORD_LIST), QStringLiteral("--kitaabs"), QStringLiteral("3"),
                    QStringLiteral("--baabs"), QStringLiteral("6"), QStringLiteral("--hadiths"), QStringLiteral("15") }
                + output);
        };
        const QString a = path(QStringLiteral("a.json")), b = path(QStringLiteral("b.json")),
                      c = path(QStringLiteral("c.json"));
        QCOMPARE(demo(QStringLiteral("5"), { QStringLiteral("--json"), a }).exitCode, 0);
        QCOMPARE(demo(QStringLiteral("5"), { QStringLiteral("--json"), b }).exitCode, 0);
        QCOMPARE(demo(QStringLiteral("6"), { QStringLiteral("--json"), c }).exitCode, 0);
        // Seed 5 twice must give identical bytes, and seed 6 must give a different book.
        QCOMPARE(readAll(a), readAll(b));
        QVERIFY(readAll(a) != readAll(c));

        BookSource book;
        QString error;
        QVERIFY2(parseBookSource(readAll(a), book, error), qPrintable(error));
        QCOMPARE(book.kitaabs.size(), 3);
        int baabs = 0, hadiths = 0;
        for (const auto& kitaab : book.kitaabs) {
            baabs += kitaab.baabs.size();
            for (const auto& baab : kitaab.baabs) {
                for (const auto& hadith : baab.hadiths) {
                    ++hadiths;
                    // Generated hadiths carry markup: Uzbek text opens with a paragraph tag,
                    // Arabic with an <arabicnum> tag.
                    QVERIFY(hadith.uzContent.startsWith(QLatin1String("<p>")));
                    QVERIFY(hadith.arContent.startsWith(QLatin1String("<arabicnum>")));
                }
            }
        }
        QCOMPARE(baabs, 6);
        QCOMPARE(hadiths, 15);

        const QString db = path(QStringLiteral("demo.db"));
        // The same seed written as a database must give the counts the JSON has.
        QCOMPARE(demo(QStringLiteral("5"), { QStringLiteral("--out"), db, QStringLiteral("--key"), keyA }).exitCode, 0);
        const ToolRunner::Result inspected = run({ QStringLiteral("inspect"), db, QStringLiteral("--key"), keyA });
        QCOMPARE(inspected.exitCode, 0);
        QVERIFY2(inspected.out.contains("kitaabs: 3\nbaabs: 6\nhadiths: 15\n"), inspected.out.constData());
        for (const QString& name : { a, b, c, db })
            QFile::remove(name);
    }

    void failuresLoseNothing_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // %D is the test folder, %A the key of book.db, %B another key.
        auto row = [](const char* name, const char* arguments, int exitCode, const char* message) {
            // The row name becomes the data tag; the arguments stay one string until the slot
            // splits them.
            QTest::addRow("%s", name) << QString::fromLatin1(arguments) << exitCode << QString::fromUtf8(message);
        };
        // Exit code 1 means the input or the files were at fault, and 2 a wrong use of the command
        // line, as the rows below show.
        row("build: broken JSON", "build %D/bad.json %D/out.db --key %A", 1, "not valid JSON");
        row("build: not a book", "build %D/shape.json %D/out.db --key %A", 1, "must be an object");
        row("build: hadith id twice", "build %D/twice.json %D/out.db --key %A", 1, "appears twice");
        row("build: a list of the wrong type", "build %D/wrongtype.json %D/out.db --key %A", 1,
            "kitaabs[0].baabs must be a list");
        row("build: appendix id twice", "build %D/twiceappendix.json %D/out.db --key %A", 1,
            "appendices[1]: id 3 appears twice");
        // readonly.db exists but cannot be written, and the fingerprint check shows build leaves
        // it as it was.
        row("build: read-only output", "build %D/good.json %D/readonly.db --key %A", 1, "is read-only");
        row("build: missing source", "build %D/none.json %D/out.db --key %A", 1, "cannot read");
        row("build: missing output folder", "build %D/good.json %D/no/such/x.db --key %A", 1, "cannot write");
        row("build: short key", "build %D/good.json %D/out.db --key ABCD", 2, "64 hexadecimal");
        row("build: no key", "build %D/good.json %D/out.db", 2, "needs --key");
        row("build: unknown option", "build %D/good.json %D/out.db --key %A --force", 2, "unknown option --force");
        row("intro: a book instead of articles", "intro %D/good.json %D/out.db", 1, "must be a list");
        // book.db opened with keyB instead of keyA.
        row("inspect: wrong key", "inspect %D/book.db --key %B", 1, "cannot be read with this key");
        row("inspect: damaged page", "inspect %D/damaged.db --key %A", 1, "is damaged");
        row("inspect: interrupted write", "inspect %D/journal.db --key %A", 1, "journal");
        row("inspect: text file", "inspect %D/foreign.db --key %A", 1, "cannot be read with this key");
        // An unencrypted database with a book's table name is refused just like a wrong key.
        row("inspect: unencrypted database", "inspect %D/plain.db --key %A", 1, "cannot be read with this key");
        row("inspect: empty file", "inspect %D/empty.db --key %A", 1, "is not a book database");
        row("inspect: folder", "inspect %D --key %A", 1, "is not a file");
        row("inspect: missing file", "inspect %D/none.db --key %A", 1, "no such file");
        row("inspect: hadith not in the book", "inspect %D/book.db --key %A --hadith 999", 1,
            "hadith 999 is not in the book");
        row("inspect: hadith not a number", "inspect %D/book.db --key %A --hadith 2x", 2, "--hadith");
        row("demo: no seed", "demo --json %D/d.json", 2, "--seed");
        row("demo: both outputs", "demo --seed 1 --json %D/d.json --out %D/d.db --key %A", 2, "exactly one of");
        row("demo: database without key", "demo --seed 1 --out %D/d.db", 2, "--key");
        // The rule K <= B <= H fails here: 5 kitaabs against 4 baabs.
        row("demo: fewer baabs than kitaabs", "demo --seed 1 --kitaabs 5 --baabs 4 --json %D/d.json", 2, "K <= B <= H");
        row("demo: missing word list", "demo --seed 1 --words %D/none.txt --json %D/d.json", 1,
            "cannot read the word list");
        row("install-demo: no folder", "install-demo", 2, "--install-dir");
    }

    void failuresLoseNothing()
    {
        QFETCH(QString, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // The string is split before the placeholders are replaced, so a temporary path holding a
        // space still stays one argument; for example "%D/bad.json" becomes the folder path plus
        // "/bad.json".
        QStringList split = arguments.split(QLatin1Char(' '));
        split.replaceInStrings(QStringLiteral("%D"), m_dir.path());
        split.replaceInStrings(QStringLiteral("%A"), keyA);
        split.replaceInStrings(QStringLiteral("%B"), keyB);

        const QMap<QString, QByteArray> before = fingerprints(m_dir.path());
        const ToolRunner::Result r = run(split);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        // Every error message starts with the tool's name.
        QVERIFY2(r.err.startsWith("ravsal-book: "), r.err.constData());
        // Whatever failed, the test folder must be byte for byte as before.
        QCOMPARE(fingerprints(m_dir.path()), before);
        QVERIFY(!scratchLeft());
    }
};

QTEST_GUILESS_MAIN(TestRavsalBookPublish)
#include "tst_ravsalbook_publish.moc"
