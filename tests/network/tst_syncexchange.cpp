// The sync exchange as data: the changes a request carries, and answers read
// with no trust: anything that is not what the server sends is refused whole.
#include "syncexchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject answerWith(const QString& dataJson)
{
    return QJsonDocument::fromJson(QStringLiteral("{\"data\":%1}").arg(dataJson).toUtf8()).object();
}

} // namespace

class TestSyncExchange : public QObject
{
    Q_OBJECT
private slots:
    void changesCarryWhatTheServerReads()
    {
        // The fields here are, in order, id, kind, book, hadith, value, removed and base, as the
        // exact object compared below shows. The empty value must leave out the "value" key
        // altogether.
        PendingChange bookmark { QStringLiteral("id-00000001"), SyncKind::Bookmark, 3, 101, QString(), false, 4 };
        // Guillemets, Cyrillic letters and an embedded quote check that the value is escaped and
        // comes back unchanged after the JSON round trip.
        PendingChange note { QStringLiteral("id-00000002"), SyncKind::Note, 3, 101, QStringLiteral("«изоҳ» \"x\""),
            false, 0 };
        PendingChange place { QStringLiteral("id-00000003"), SyncKind::Place, 3, 0, QStringLiteral("11:0"), false, 9 };
        PendingChange gone { QStringLiteral("id-00000004"), SyncKind::Note, 3, 5, QStringLiteral("old"), true, 2 };
        const QJsonArray list
            = QJsonDocument::fromJson(SyncExchange::changesJson({ bookmark, note, place, gone })).array();
        QCOMPARE(list.size(), 4);
        // Comparing the whole object, not single keys, also proves that no extra keys are written.
        QCOMPARE(list.at(0).toObject(),
            QJsonDocument::fromJson("{\"id\":\"id-00000001\",\"kind\":\"bookmark\",\"book\":3,\"hadith\":101,"
                                    "\"removed\":false,\"base\":4}")
                .object());
        QCOMPARE(list.at(1).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("«изоҳ» \"x\""));
        QVERIFY(!list.at(2).toObject().contains(QStringLiteral("hadith")));
        QCOMPARE(list.at(2).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("11:0"));
        QVERIFY(!list.at(3).toObject().contains(QStringLiteral("value")));
        QCOMPARE(list.at(3).toObject().value(QStringLiteral("removed")).toBool(), true);
    }

    // The cursor passed in is 10. Items seq 11 to 14 all lie above it, and the answer's cursor 14
    // is not behind the last seq.
    void aGoodAnswerIsRead()
    {
        SyncAnswer answer;
        QString error;
        QVERIFY2(
            SyncExchange::readAnswer(
                answerWith(QStringLiteral(
                    "{\"applied\":[\"id-00000001\"],\"items\":["
                    "{\"kind\":\"bookmark\",\"book\":3,\"hadith\":101,\"seq\":11,\"removed\":false,\"value\":\"\"},"
                    "{\"kind\":\"note\",\"book\":3,\"hadith\":102,\"seq\":12,\"removed\":false,\"value\":\"n\"},"
                    "{\"kind\":\"place\",\"book\":3,\"seq\":13,\"removed\":false,\"value\":\"11:102\"},"
                    "{\"kind\":\"note\",\"book\":3,\"hadith\":5,\"seq\":14,\"removed\":true,\"value\":\"\"}],"
                    "\"cursor\":14,\"more\":true}")),
                10, answer, error),
            qPrintable(error));
        QCOMPARE(answer.applied, QStringList { QStringLiteral("id-00000001") });
        QCOMPARE(answer.items.size(), 4);
        QCOMPARE(answer.items.at(1).value, QStringLiteral("n"));
        // The place item carries no "hadith" key and is read as 0.
        QCOMPARE(answer.items.at(2).hadithId, 0u);
        QVERIFY(answer.items.at(3).removed);
        QCOMPARE(answer.cursor, 14);
        QVERIFY(answer.more);
        // Nothing new: an empty page at the same cursor.
        QVERIFY(SyncExchange::readAnswer(
            answerWith(QStringLiteral("{\"applied\":[],\"items\":[],\"cursor\":10,\"more\":false}")), 10, answer,
            error));
        // The second read leaves no items, so the four items from the first answer are not kept.
        QVERIFY(answer.items.isEmpty());
    }

    // `item` is a valid bookmark with seq 11, above the cursor 10 that the test passes in. `with`
    // wraps items into a full answer with cursor 20 and more false by default, so each row breaks
    // just one rule.
    void hostileAnswersAreRefusedWhole_data()
    {
        QTest::addColumn<QString>("data");
        const QString item
            = QStringLiteral("{\"kind\":\"bookmark\",\"book\":3,\"hadith\":1,\"seq\":11,\"removed\":false}");
        const auto with = [](const QString& items, const QString& cursor = QStringLiteral("20"),
                              const QString& more = QStringLiteral("false")) {
            return QStringLiteral("{\"applied\":[],\"items\":[%1],\"cursor\":%2,\"more\":%3}").arg(items, cursor, more);
        };
        // "null" and list rows are turned into their roots in hostileAnswersAreRefusedWhole
        // instead of going through answerWith.
        QTest::addRow("no data") << QStringLiteral("null");
        QTest::addRow("data is a list") << QStringLiteral("[]");
        QTest::addRow("items missing") << QStringLiteral("{\"applied\":[],\"cursor\":20}");
        QTest::addRow("applied not a list") << QStringLiteral("{\"applied\":\"x\",\"items\":[],\"cursor\":20}");
        QTest::addRow("applied id not text") << QStringLiteral("{\"applied\":[7],\"items\":[],\"cursor\":20}");
        // A 65-character applied id is refused.
        QTest::addRow("applied id too long")
            << QStringLiteral("{\"applied\":[\"%1\"],\"items\":[],\"cursor\":20}").arg(QString(65, QLatin1Char('a')));
        QTest::addRow("unknown kind") << with(QString(item).replace(QStringLiteral("bookmark"), QStringLiteral("tag")));
        QTest::addRow("book zero") << with(
            QString(item).replace(QStringLiteral("\"book\":3"), QStringLiteral("\"book\":0")));
        // 4294967296 is 2^32, one past the largest 32-bit unsigned value.
        QTest::addRow("book past 32 bits")
            << with(QString(item).replace(QStringLiteral("\"book\":3"), QStringLiteral("\"book\":4294967296")));
        QTest::addRow("book as text") << with(
            QString(item).replace(QStringLiteral("\"book\":3"), QStringLiteral("\"book\":\"3\"")));
        QTest::addRow("hadith fraction") << with(
            QString(item).replace(QStringLiteral("\"hadith\":1"), QStringLiteral("\"hadith\":1.5")));
        QTest::addRow("bookmark without hadith")
            << with(QString(item).replace(QStringLiteral("\"hadith\":1,"), QString()));
        // A seq equal to the cursor passed in (10) is refused, so items must lie strictly above
        // it.
        QTest::addRow("seq at the cursor")
            << with(QString(item).replace(QStringLiteral("\"seq\":11"), QStringLiteral("\"seq\":10")));
        QTest::addRow("seq negative") << with(
            QString(item).replace(QStringLiteral("\"seq\":11"), QStringLiteral("\"seq\":-3")));
        QTest::addRow("removed missing") << with(
            QString(item).replace(QStringLiteral(",\"removed\":false"), QString()));
        QTest::addRow("empty note") << with(
            QStringLiteral("{\"kind\":\"note\",\"book\":3,\"hadith\":1,\"seq\":11,\"removed\":false,\"value\":\"\"}"));
        // A note value of 8100 characters is refused.
        QTest::addRow("note too long") << with(
            QStringLiteral("{\"kind\":\"note\",\"book\":3,\"hadith\":1,\"seq\":11,\"removed\":false,\"value\":\"%1\"}")
                .arg(QString(8100, QLatin1Char('x'))));
        QTest::addRow("note value a number") << with(
            QStringLiteral("{\"kind\":\"note\",\"book\":3,\"hadith\":1,\"seq\":11,\"removed\":false,\"value\":5}"));
        // "11;2" has no colon, unlike the accepted "11:102" form.
        QTest::addRow("place no place") << with(
            QStringLiteral("{\"kind\":\"place\",\"book\":3,\"seq\":11,\"removed\":false,\"value\":\"11;2\"}"));
        QTest::addRow("place baab zero") << with(
            QStringLiteral("{\"kind\":\"place\",\"book\":3,\"seq\":11,\"removed\":false,\"value\":\"0:2\"}"));
        // A cursor of 10 lies below the item's seq 11.
        QTest::addRow("cursor before the items") << with(item, QStringLiteral("10"));
        QTest::addRow("cursor missing") << QStringLiteral("{\"applied\":[],\"items\":[]}");
        // A cursor of 3 lies below the 10 given to readAnswer.
        QTest::addRow("cursor going back") << with(QString(), QStringLiteral("3"));
        // "more" true while the cursor stays at 10 is refused.
        QTest::addRow("more without moving on") << with(QString(), QStringLiteral("10"), QStringLiteral("true"));
        QTest::addRow("more not a flag") << with(item, QStringLiteral("20"), QStringLiteral("\"yes\""));
        QStringList many;
        // This builds 1001 items with seq 11 to 1011 under a cursor of 2000, so only their count
        // breaks a rule.
        for (int i = 0; i < 1001; ++i)
            many << QString(item).replace(QStringLiteral("\"seq\":11"), QStringLiteral("\"seq\":%1").arg(11 + i));
        QTest::addRow("too many items") << with(many.join(QLatin1Char(',')), QStringLiteral("2000"));
    }
    void hostileAnswersAreRefusedWhole()
    {
        QFETCH(QString, data);
        SyncAnswer answer;
        answer.cursor = 77;
        QString error;
        // The "null" row gives a root with no "data" key. A row starting with '[' puts an empty
        // array directly under "data". Every other row goes through answerWith.
        const QJsonObject root = data == QStringLiteral("null")
            ? QJsonObject()
            : (data.startsWith(QLatin1Char('[')) ? QJsonObject({ { QStringLiteral("data"), QJsonArray() } })
                                                 : answerWith(data));
        QVERIFY(!SyncExchange::readAnswer(root, 10, answer, error));
        QVERIFY(!error.isEmpty());
        QVERIFY(answer.items.isEmpty());
        QCOMPARE(answer.cursor, 0);
    }
};

QTEST_GUILESS_MAIN(TestSyncExchange)
#include "tst_syncexchange.moc"
