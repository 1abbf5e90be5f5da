// Folding Arabic for the search index: vowelled and plain spellings meet.
#include "arabicfold.h"

#include <QTest>

class TestArabicFold : public QObject
{
    Q_OBJECT

private slots:
    // Folding removes harakat, shadda, sukun, tanwin, superscript alef, tatweel and the annotation
    // marks. Alef with hamza, madda or wasla becomes a bare alef, ta marbuta becomes ha, and alef
    // maqsura becomes ya. The hamza on ya in امرئ is kept.
    void folds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::addRow("wasla, shadda, fatha, damma, ta marbuta")
            << QStringLiteral("ٱلصَّلَاةُ") << QStringLiteral("الصلاه");
        QTest::addRow("plain spelling") << QStringLiteral("الصلاة") << QStringLiteral("الصلاه");
        QTest::addRow("already folded") << QStringLiteral("الصلاه") << QStringLiteral("الصلاه");
        QTest::addRow("hamza seats, sukun, kasra, tanwin")
            << QStringLiteral("إِنَّمَا ٱلْأَعْمَالُ بِٱلنِّيَّاتِ، وَإِنَّمَا لِكُلِّ ٱمْرِئٍ مَا نَوَىٰ")
            << QStringLiteral("انما الاعمال بالنيات، وانما لكل امرئ ما نوي");
        QTest::addRow("superscript alef") << QStringLiteral("ذَٰلِكَ") << QStringLiteral("ذلك");
        QTest::addRow("alef maqsura") << QStringLiteral("عَلَى") << QStringLiteral("علي");
        QTest::addRow("madda") << QStringLiteral("آمَنَ") << QStringLiteral("امن");
        QTest::addRow("tatweel") << QStringLiteral("صـــلاة") << QStringLiteral("صلاه");
        QTest::addRow("Quranic annotation marks")
            << QStringLiteral("ٱلرَّحِيمِ") + QChar(0x06D6) + QChar(0x0615) + QChar(0x06ED) << QStringLiteral("الرحيم");
        // Digits of both kinds, the ligature, punctuation and all non-Arabic letters pass through
        // unchanged.
        QTest::addRow("honorific ligature and digits stay")
            << QStringLiteral("ﷺ ١٢ r 12") << QStringLiteral("ﷺ ١٢ r 12");
        QTest::addRow("Cyrillic and Latin stay")
            << QStringLiteral("Садақа Ёзув qo'l") << QStringLiteral("Садақа Ёзув qo'l");
        // A text made only of marks folds to an empty string.
        QTest::addRow("only marks") << QStringLiteral("َُِّْ") << QString();
        QTest::addRow("empty") << QString() << QString();
    }

    void folds()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(foldArabic(text), folded);
        // Each expected value must already be a fixed point. Folding it again and getting anything
        // else would mean two spellings of one word no longer meet.
        QCOMPARE(foldArabic(folded), folded); // folding twice changes nothing
    }

    // Only letters count as Arabic. Marks, tatweel, Arabic-Indic digits and the Arabic comma alone
    // give false, and so does an empty text.
    void findsArabicLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("arabic");
        QTest::addRow("Arabic word") << QStringLiteral("الصلاة") << true;
        QTest::addRow("Arabic among Cyrillic") << QStringLiteral("намоз الصلاة") << true;
        QTest::addRow("Cyrillic") << QStringLiteral("намоз") << false;
        QTest::addRow("only marks") << QStringLiteral("َُِ") << false;
        QTest::addRow("only tatweel") << QStringLiteral("ـــ") << false;
        QTest::addRow("Arabic-Indic digits") << QStringLiteral("١٢٣") << false;
        QTest::addRow("Arabic comma") << QStringLiteral("،") << false;
        QTest::addRow("empty") << QString() << false;
    }

    void findsArabicLetters()
    {
        QFETCH(QString, text);
        QFETCH(bool, arabic);
        QCOMPARE(containsArabicLetter(text), arabic);
    }
};

QTEST_GUILESS_MAIN(TestArabicFold)
#include "tst_arabicfold.moc"
