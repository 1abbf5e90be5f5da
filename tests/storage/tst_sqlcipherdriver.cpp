// The "QSQLITECIPHER" driver: encryption, keys, parameters, types and transactions.
#include "sqlcipher/sqlcipherdriver.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {
const QString keyA = QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QStringLiteral("11").repeated(32));
const QString keyB = QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QStringLiteral("22").repeated(32));
}

class TestSqlCipherDriver : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds the name of every connection a test adds, whether through open() or by hand, so
    // cleanup can remove each one after every test.
    QStringList m_connections;

    // A fresh UUID names each connection, so tests never share the default connection or one
    // another's. The key statement is sent right after open and its result is not checked, because
    // a wrong key only shows up at the first real statement. If open fails, the unopened handle is
    // still returned, so the caller can look at its error.
    QSqlDatabase open(const QString& file, const QString& key)
    {
        registerSqlCipherDriver();
        const QString name = QUuid::createUuid().toString();
        m_connections << name;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), name);
        // The value is in milliseconds and makes a locked file wait for up to 20 seconds rather
        // than fail at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
        db.setDatabaseName(m_dir.filePath(file));
        if (!db.open())
            return db;
        if (!key.isEmpty()) {
            QSqlQuery query(db);
            query.exec(key);
        }
        return db;
    }

private slots:
    // Runs after every test function and after every data row. database(name, false) looks up the
    // connection without opening it, so a connection that never opened is only closed and removed.
    void cleanup()
    {
        for (const QString& name : qAsConst(m_connections)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        m_connections.clear();
    }

    void registeredUnderItsName()
    {
        // Registering twice shows that a repeated call does no harm and the driver name is still
        // available.
        registerSqlCipherDriver();
        registerSqlCipherDriver();
        QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITECIPHER")));
    }

    void encryptedFileHasNoPlainHeader()
    {
        {
            QSqlDatabase db = open(QStringLiteral("enc.db"), keyA);
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE t (a TEXT)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO t VALUES ('secret words')")));
            db.close();
        }
        QFile file(m_dir.filePath(QStringLiteral("enc.db")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() > 0);
        // The file must not start with the plain SQLite header, and the inserted text must not
        // appear anywhere in the stored bytes.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("secret words"));
    }

    void wrongKeyFailsAtFirstStatement()
    {
        {
            QSqlDatabase db = open(QStringLiteral("keyed.db"), keyA);
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
            db.close();
        }
        // Opening with the wrong key still succeeds. The failure comes at the first statement,
        // which reports "not a database", and tables() then finds nothing.
        QSqlDatabase db = open(QStringLiteral("keyed.db"), keyB);
        QVERIFY(db.isOpen());
        QSqlQuery query(db);
        QVERIFY(!query.exec(QStringLiteral("SELECT count(*) FROM t")));
        QVERIFY(query.lastError().isValid());
        QVERIFY(query.lastError().databaseText().contains(QLatin1String("not a database")));
        QVERIFY(!query.next());
        QVERIFY(db.tables().isEmpty());
    }

    void openFailsInMissingFolder()
    {
        registerSqlCipherDriver();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("missing"));
        // This connection is added by hand, not through open(), so its name is recorded here for
        // cleanup to remove.
        m_connections << QStringLiteral("missing");
        db.setDatabaseName(m_dir.filePath(QStringLiteral("no/such/folder/x.db")));
        QVERIFY(!db.open());
        QVERIFY(db.lastError().isValid());
    }

    void namedAndPositionalParameters()
    {
        QSqlDatabase db = open(QStringLiteral("params.db"), keyA);
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT, c TEXT)")));

        // The parameter :b appears twice and is bound once, so columns b and c both get the same
        // text. That text holds ':a' inside quotes, and it must stay literal rather than be taken
        // as a parameter. The binding order is also not the placeholder order.
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO t (a, b, c) VALUES (:a, :b, :b)")));
        query.bindValue(QStringLiteral(":b"), QStringLiteral("ўзбек ':a' текст"));
        query.bindValue(QStringLiteral(":a"), 7);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        QCOMPARE(query.numRowsAffected(), 1);
        // lastInsertId is the new rowid: 1 for the first insert and 2 for the second.
        QCOMPARE(query.lastInsertId().toLongLong(), 1LL);

        QVERIFY(query.prepare(QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)")));
        query.addBindValue(8);
        query.addBindValue(QStringLiteral("two"));
        QVERIFY(query.exec());
        QCOMPARE(query.lastInsertId().toLongLong(), 2LL);

        QVERIFY(query.prepare(QStringLiteral("SELECT a, b, c FROM t WHERE a >= :min ORDER BY a")));
        query.bindValue(QStringLiteral(":min"), 7);
        QVERIFY(query.exec());
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 7);
        QCOMPARE(query.value(QStringLiteral("b")).toString(), QStringLiteral("ўзбек ':a' текст"));
        QCOMPARE(query.value(2).toString(), QStringLiteral("ўзбек ':a' текст"));
        QVERIFY(query.next());
        QCOMPARE(query.value(1).toString(), QStringLiteral("two"));
        // The second row was inserted without c, so its c is NULL. query.value(2).isNull() and
        // query.isNull(2) must agree.
        QVERIFY(query.value(2).isNull());
        QVERIFY(query.isNull(2));
        QVERIFY(!query.next());

        // Re-executing a prepared statement with new values.
        query.bindValue(QStringLiteral(":min"), 8);
        // The statement is still prepared after its first run. Rebinding :min to 8 and executing
        // again skips row 7, so the first row returned is 8.
        QVERIFY(query.exec());
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 8);
    }

    // Each row pairs a value with the type it should come back as. A null string comes back as a
    // null QString. A bool, an int, the quint32 maximum and a large qint64 all come back as
    // LongLong. 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so this row
    // fails if 64-bit integers pass through double.
    void valueTypesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expectedType");
        QTest::addRow("null") << QVariant(QVariant::String) << int(QMetaType::QString);
        QTest::addRow("bool") << QVariant(true) << int(QMetaType::LongLong);
        QTest::addRow("int") << QVariant(-5) << int(QMetaType::LongLong);
        QTest::addRow("uint max") << QVariant(quint32(4294967295u)) << int(QMetaType::LongLong);
        QTest::addRow("qint64") << QVariant(Q_INT64_C(9007199254740993)) << int(QMetaType::LongLong);
        QTest::addRow("double") << QVariant(2.5) << int(QMetaType::Double);
        QTest::addRow("text") << QVariant(QStringLiteral("حدیث ҳадис")) << int(QMetaType::QString);
        QTest::addRow("empty text") << QVariant(QString(QLatin1String(""))) << int(QMetaType::QString);
        QTest::addRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3)) << int(QMetaType::QByteArray);
    }

    void valueTypesRoundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expectedType);
        QSqlDatabase db = open(QStringLiteral("types.db"), keyA);
        QSqlQuery query(db);
        // Every data row opens the same types.db, so the table left by the previous row is dropped
        // first.
        query.exec(QStringLiteral("DROP TABLE IF EXISTS v"));
        // Column x has no declared type, so the type read back follows the bound value rather than
        // a column affinity.
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE v (x)")));
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO v VALUES (:x)")));
        query.bindValue(QStringLiteral(":x"), value);
        QVERIFY(query.exec());
        QVERIFY(query.exec(QStringLiteral("SELECT x FROM v")));
        QVERIFY(query.next());
        const QVariant back = query.value(0);
        QCOMPARE(back.isNull(), value.isNull());
        QCOMPARE(back.userType(), expectedType);
        if (!value.isNull()) {
            // Integer rows are compared through toLongLong because the type changes on the way,
            // for example true comes back as LongLong 1.
            if (expectedType == QMetaType::LongLong)
                QCOMPARE(back.toLongLong(), value.toLongLong());
            else
                QCOMPARE(back, value);
        }
    }

    void recordAndTables()
    {
        QSqlDatabase db = open(QStringLiteral("schema.db"), keyA);
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE books (id integer unique, name text, price integer)")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE news (id INTEGER, title TEXT)")));
        QCOMPARE(db.tables(), (QStringList { QStringLiteral("books"), QStringLiteral("news") }));
        const QSqlRecord table = db.record(QStringLiteral("books"));
        QCOMPARE(table.count(), 3);
        QCOMPARE(table.fieldName(1), QStringLiteral("name"));

        // [total] is a bracket-quoted alias, so it becomes the name of column 0. count(*) on the
        // empty table still yields one row, whose value is 0.
        QVERIFY(query.exec(QStringLiteral("SELECT count(*) [total], name FROM books")));
        const QSqlRecord result = query.record();
        QCOMPARE(result.count(), 2);
        QCOMPARE(result.indexOf(QStringLiteral("total")), 0);
        QVERIFY(query.next());
        QCOMPARE(query.value(QStringLiteral("total")).toInt(), 0);
    }

    void transactionsCommitAndRollBack()
    {
        QSqlDatabase db = open(QStringLiteral("tx.db"), keyA);
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
        // The first transaction is rolled back and the second committed, so only the 2 survives
        // and group_concat returns "2".
        QVERIFY(db.transaction());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        QVERIFY(db.rollback());
        QVERIFY(db.transaction());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
        QVERIFY(db.commit());
        QVERIFY(query.exec(QStringLiteral("SELECT group_concat(a) FROM t")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("2"));
        QVERIFY(!db.commit()); // nothing to commit
    }

    void scrollingAndForwardOnly()
    {
        QSqlDatabase db = open(QStringLiteral("scroll.db"), keyA);
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5) "
                                          "SELECT x FROM n")));
        // The default query can scroll. seek is zero-based, so seek(3) lands on the fourth row,
        // which holds 4, and previous() then goes back to 3.
        QVERIFY(query.last());
        QCOMPARE(query.value(0).toInt(), 5);
        QVERIFY(query.first());
        QCOMPARE(query.value(0).toInt(), 1);
        QVERIFY(query.seek(3));
        QCOMPARE(query.value(0).toInt(), 4);
        QVERIFY(query.previous());
        QCOMPARE(query.value(0).toInt(), 3);

        QSqlQuery forward(db);
        // A forward-only query can only use next(). Summing the two rows gives 1 + 2 = 3.
        forward.setForwardOnly(true);
        QVERIFY(forward.exec(QStringLiteral("SELECT 1 UNION ALL SELECT 2")));
        int sum = 0;
        while (forward.next())
            sum += forward.value(0).toInt();
        QCOMPARE(sum, 3);
    }

    // The rows cover a syntax error, a missing table, an empty text and a text that is only a
    // comment, which holds no statement. Every one of them must make exec return false.
    void errorsAreReportedNotCrashing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addRow("syntax") << QStringLiteral("SELEC 1");
        QTest::addRow("missing table") << QStringLiteral("SELECT * FROM nowhere");
        QTest::addRow("empty") << QString();
        QTest::addRow("comment only") << QStringLiteral("-- nothing");
    }

    void errorsAreReportedNotCrashing()
    {
        QFETCH(QString, sql);
        QSqlDatabase db = open(QStringLiteral("errors.db"), keyA);
        QSqlQuery query(db);
        QVERIFY(!query.exec(sql));
        if (!sql.isEmpty()) // Qt itself refuses an empty text before the driver sees it
            QVERIFY(query.lastError().isValid());
        // After a failed exec there is no result to step through, so next() must be false and not
        // crash.
        QVERIFY(!query.next());
    }

    void fullTextSearchIsAvailable()
    {
        QSqlDatabase db = open(QStringLiteral("fts.db"), keyA);
        QSqlQuery query(db);
        // This fails if the linked SQLite was built without fts5.
        QVERIFY2(query.exec(QStringLiteral("CREATE VIRTUAL TABLE f USING fts5(uz_content)")),
            qPrintable(query.lastError().text()));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO f (rowid, uz_content) VALUES (3, 'Расулуллоҳ айтдилар')")));
        // The quoted term followed by * is a prefix query, so "Расул" matches the longer word in
        // row 3. snippet wraps the whole matched token in the given <b> tags, and bm25 ranks the
        // results.
        QVERIFY(query.exec(QStringLiteral("SELECT rowid, snippet(f, 0, '<b>', '</b>', '...', 8) FROM f "
                                          "WHERE f MATCH '\"Расул\"*' ORDER BY bm25(f)")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 3);
        QCOMPARE(query.value(1).toString(), QStringLiteral("<b>Расулуллоҳ</b> айтдилар"));
    }

    void queryOutlivingCloseIsHarmless()
    {
        QSqlDatabase db = open(QStringLiteral("close.db"), keyA);
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT 1 UNION ALL SELECT 2")));
        QVERIFY(query.next());
        // Closing the database while the query still holds a result must leave the query usable
        // enough that a later exec just fails.
        db.close();
        QVERIFY(!query.exec(QStringLiteral("SELECT 1")));
    }
};

QTEST_GUILESS_MAIN(TestSqlCipherDriver)
#include "tst_sqlcipherdriver.moc"
