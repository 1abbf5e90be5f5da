// Going to a hadith by its number: what the reader may type, and finding it in a book.
#include "bookfixture.h"
#include "dbbookmanager.h"
#include "hadithaddress.h"
#include "testsupport.h"

using Problem = HadithAddress::Problem;
// Registers Problem with Qt's meta-type system so the data columns below and QFETCH can carry it
// inside a QVariant.
Q_DECLARE_METATYPE(HadithAddress::Problem)

class TestHadithAddress : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the typed text, the expected problem and the three parts. A bare number
    // leaves kitaab and baab at 0, and the three part columns are compared only for rows whose
    // problem is None.
    void parse_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<quint32>("kitaab");
        QTest::addColumn<quint32>("baab");
        QTest::addColumn<quint32>("hadith");
        // A single number is a hadith number alone: "25" gives kitaab 0, baab 0, hadith 25.
        QTest::addRow("number") << "25" << Problem::None << 0u << 0u << 25u;
        QTest::addRow("blanks around") << "  7 \t" << Problem::None << 0u << 0u << 7u;
        QTest::addRow("leading zeros") << "007" << Problem::None << 0u << 0u << 7u;
        // The place form is kitaab:baab:hadith, so "1:2:26" fills all three parts.
        QTest::addRow("place") << "1:2:26" << Problem::None << 1u << 2u << 26u;
        QTest::addRow("place with blanks") << " 1 : 2 :26 " << Problem::None << 1u << 2u << 26u;
        // Digits of other scripts count as numbers: the Arabic-Indic "٢٥" parses to 25, the same
        // result as "25".
        QTest::addRow("Arabic-Indic digits") << QStringLiteral("٢٥") << Problem::None << 0u << 0u << 25u;
        QTest::addRow("Eastern Arabic-Indic place") << QStringLiteral("۱:۲:۲۶") << Problem::None << 1u << 2u << 26u;
        // Seven digits is the limit: 9999999 parses, and the row "just past the largest" shows
        // that 10000000 is TooLarge.
        QTest::addRow("largest") << "9999999" << Problem::None << 0u << 0u << 9999999u;
        QTest::addRow("empty") << "" << Problem::Empty << 0u << 0u << 0u;
        QTest::addRow("only blanks") << "   " << Problem::Empty << 0u << 0u << 0u;
        QTest::addRow("zero") << "0" << Problem::Zero << 0u << 0u << 0u;
        // A zero in any part, not only the hadith, gives Zero.
        QTest::addRow("zero baab") << "1:0:3" << Problem::Zero << 0u << 0u << 0u;
        // A sign is not part of a number: "-5" and "+5" both give NotANumber, not Zero or a value.
        QTest::addRow("negative") << "-5" << Problem::NotANumber << 0u << 0u << 0u;
        QTest::addRow("plus sign") << "+5" << Problem::NotANumber << 0u << 0u << 0u;
        QTest::addRow("huge") << "99999999999999999999999" << Problem::TooLarge << 0u << 0u << 0u;
        QTest::addRow("just past the largest") << "10000000" << Problem::TooLarge << 0u << 0u << 0u;
        QTest::addRow("letters") << "abc" << Problem::NotANumber << 0u << 0u << 0u;
        QTest::addRow("Cyrillic after digits") << QStringLiteral("12а") << Problem::NotANumber << 0u << 0u << 0u;
        QTest::addRow("blank inside a number") << "1 2" << Problem::NotANumber << 0u << 0u << 0u;
        QTest::addRow("decimal") << "2.5" << Problem::NotANumber << 0u << 0u << 0u;
        // "1::3" has three parts, so the shape holds; the empty middle part is what fails, as
        // NotANumber.
        QTest::addRow("empty part") << "1::3" << Problem::NotANumber << 0u << 0u << 0u;
        // Only one part or three parts are accepted: two or four parts give WrongShape.
        QTest::addRow("two parts") << "1:3" << Problem::WrongShape << 0u << 0u << 0u;
        QTest::addRow("four parts") << "1:2:3:4" << Problem::WrongShape << 0u << 0u << 0u;
        // Text with blanks, letters and '=' is rejected as NotANumber, like any other non-digit
        // input.
        QTest::addRow("SQL") << "1 OR 1=1" << Problem::NotANumber << 0u << 0u << 0u;
    }
    // isValid() must agree with problem == None in every row, so the part values are checked only
    // when the address is valid.
    void parse()
    {
        QFETCH(QString, typed);
        QFETCH(Problem, problem);
        QFETCH(quint32, kitaab);
        QFETCH(quint32, baab);
        QFETCH(quint32, hadith);
        const HadithAddress address = HadithAddress::parse(typed);
        QCOMPARE(address.problem, problem);
        QCOMPARE(address.isValid(), problem == Problem::None);
        if (address.isValid()) {
            QCOMPARE(address.kitaab, kitaab);
            QCOMPARE(address.baab, baab);
            QCOMPARE(address.hadith, hadith);
        }
    }

    // The hadith ids come from the fixture described below. A row that expects 0 in all three
    // columns expects nothing to be found.
    void lookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint32>("hadithId");
        QTest::addColumn<quint32>("kitaabOrder");
        QTest::addColumn<quint32>("baabOrder");
        // The fixture: kitaab 1 holds baab 1 (hadiths 1-25, ids 101-125) and baab 2 (hadith 26, id 200).
        QTest::addRow("number") << "3" << 103u << 1u << 1u;
        // A bare number is looked up across the whole book: 26 is found in baab 2 with id 200.
        QTest::addRow("number in the second baab") << "26" << 200u << 1u << 2u;
        QTest::addRow("place") << "1:2:26" << 200u << 1u << 2u;
        QTest::addRow("Arabic-Indic") << QStringLiteral("٢٦") << 200u << 1u << 2u;
        QTest::addRow("unknown number") << "27" << 0u << 0u << 0u;
        // Hadith 3 exists, but in baab 1, so the full place 1:2:3 matches nothing: all three parts
        // must agree.
        QTest::addRow("number in another baab") << "1:2:3" << 0u << 0u << 0u;
        QTest::addRow("unknown kitaab") << "9:1:3" << 0u << 0u << 0u;
        // An address that fails to parse gives an empty place rather than an error.
        QTest::addRow("invalid") << "x" << 0u << 0u << 0u;
    }
    // Each row installs the fixture into a fresh data location, opens book 1 with the fixture's
    // key and looks the address up. found() must hold exactly when the id is non-zero, and the
    // orders are 0 when nothing is found.
    void lookup()
    {
        QFETCH(QString, typed);
        QFETCH(quint32, hadithId);
        QFETCH(quint32, kitaabOrder);
        QFETCH(quint32, baabOrder);
        // Resetting the data location first means each row installs into a location with nothing
        // left from earlier rows.
        TestSupport::freshAppDataLocation();
        BookFixture::install(1);
        DbBookManager book;
        // The book must open, or every row would be answered by a closed book and the "not found"
        // rows would pass for the wrong reason.
        QVERIFY(book.setDbName(1, BookFixture::key));
        const HadithPlace place = book.findHadith(HadithAddress::parse(typed));
        QCOMPARE(place.hadithId, hadithId);
        QCOMPARE(place.found(), hadithId != 0);
        QCOMPARE(place.kitaabOrder, kitaabOrder);
        QCOMPARE(place.baabOrder, baabOrder);
    }

    // A manager that was never given a book finds nothing, even for the valid address "3".
    void lookupWithoutOpenBookFindsNothing()
    {
        DbBookManager closed;
        QVERIFY(!closed.findHadith(HadithAddress::parse(QStringLiteral("3"))).found());
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestHadithAddress)
#include "tst_hadithaddress.moc"
