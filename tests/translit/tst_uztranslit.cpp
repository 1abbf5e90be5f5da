// Both converters on the listed cases and on the surprising results of the definition, which stored
// texts, the search and the catalogues depend on. Every row is checked against the reference as well.
#include "referencetranslit.h"
#include "uzcyr2lat.h"
#include "uzlat2cyr.h"
#include "wordchars.h"

#include <QtTest>

// One instance of each converter serves every slot, so later slots also check that earlier calls
// left no state behind.
class TestUzTranslit : public QObject
{
    Q_OBJECT

private slots:
    void tablesAreThoseOfTheDefinition();
    void baseConverterChangesNothing();
    void cyrillicToLatin_data();
    void cyrillicToLatin();
    void latinToCyrillic_data();
    void latinToCyrillic();
    void oneInstanceServesManyCalls();
    void unchangedTextIsNotCopied();
    void wordCharactersAreThoseOfTheRules();

private:
    UzCyr2Lat m_cyr2Lat;
    UzLat2Cyr m_lat2Cyr;
};

static QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void TestUzTranslit::tablesAreThoseOfTheDefinition()
{
    // The row counts are pinned before the lists are compared, so a table that gained or lost rows
    // fails with a plain count mismatch.
    QCOMPARE(m_cyr2Lat.cyrSequences().size(), 75);
    QCOMPARE(m_lat2Cyr.exceptionLatin().size(), 50);
    QCOMPARE(m_lat2Cyr.letterLatin().size(), 70);
    QCOMPARE(m_cyr2Lat.cyrSequences(), reference::cyrSequences());
    QCOMPARE(m_cyr2Lat.latSequences(), reference::latSequences());
    QCOMPARE(m_lat2Cyr.exceptionLatin(), reference::exceptionLatin());
    QCOMPARE(m_lat2Cyr.exceptionCyrillic(), reference::exceptionCyrillic());
    QCOMPARE(m_lat2Cyr.letterLatin(), reference::letterLatin());
    QCOMPARE(m_lat2Cyr.letterCyrillic(), reference::letterCyrillic());
}

// The base class returns text unchanged. Calling through a base reference still reaches the
// Cyrillic-to-Latin conversion, so transliterate is dispatched on the real type.
void TestUzTranslit::baseConverterChangesNothing()
{
    const UzTranslit base;
    QCOMPARE(base.transliterate(u("Ўзбек")), u("Ўзбек"));
    const UzTranslit& viaBase = m_cyr2Lat;
    QCOMPARE(viaBase.transliterate(u("Ўзбек")), u("O'zbek"));
}

void TestUzTranslit::cyrillicToLatin_data()
{
    QTest::addColumn<QString>("cyrillic");
    QTest::addColumn<QString>("latin");

    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("small yo") << u("ёл") << u("yol");
    QTest::addRow("capital yo in a word") << u("Ёл") << u("Yol");
    QTest::addRow("capital yo in capitals") << u("ЁЛ") << u("YOL");
    QTest::addRow("sha in capitals") << u("ШАҲАР") << u("SHAHAR");
    QTest::addRow("sha in a word") << u("Шаҳар") << u("Shahar");
    // With no capital letter beside it, a lone Ш gives title case "Sh", not "SH".
    QTest::addRow("lone sha") << u("Ш") << u("Sh");
    // Beside a Cyrillic capital still unconverted (Е, Ш, Ч, Ц...), a word in capitals stays in capitals.
    QTest::addRow("che beside capital ye") << u("ЧЕЧЕНИСТОН") << u("CHECHENISTON");
    QTest::addRow("yo beside capital sha") << u("ЁШЛАР") << u("YOSHLAR");
    QTest::addRow("ya beside capital sha") << u("ЯШЛАР") << u("YASHLAR");
    QTest::addRow("yu beside capital tse") << u("ЮЦ") << u("YUS");
    QTest::addRow("sha and che in capitals") << u("ШЧ") << u("SHCH");
    QTest::addRow("capitals between words") << u("ЁШ ЧЕЧАН") << u("YOSH CHECHAN");
    QTest::addRow("title case beside small ye") << u("Чечен Ёшлар") << u("Chechen Yoshlar");
    // Two capital Ё side by side give title case twice, "YoYo", not "YOYO".
    QTest::addRow("same letter twice") << u("ЁЁ") << u("YoYo");
    QTest::addRow("ye at word start") << u("ер") << u("yer");
    QTest::addRow("e inside a word") << u("келди") << u("keldi");
    QTest::addRow("ye after a vowel") << u("ое") << u("oye");
    QTest::addRow("capital ye") << u("Ер") << u("Yer");
    QTest::addRow("capital ye in capitals") << u("ЕР") << u("YER");
    QTest::addRow("e in capitals") << u("КЕЛДИ") << u("KELDI");
    // ц gives "s" at the start of a word but "ts" between vowels, as the next two rows show.
    QTest::addRow("tse at word start") << u("цирк") << u("sirk");
    QTest::addRow("tse between vowels") << u("лицей") << u("litsey");
    QTest::addRow("tse between vowels in capitals") << u("ЛИЦЕЙ") << u("LITSEY");
    QTest::addRow("o with turned comma") << u("Ўзбек") << u("O'zbek");
    // The hard sign becomes the modifier letter U+02BC, not an ASCII apostrophe.
    QTest::addRow("hard sign keeps its apostrophe") << u("маъно") << u("ma\u02BCno");
    // A U+02BC is put between s and h, so the pair is not read back as "sh".
    QTest::addRow("s and h kept apart") << u("Исҳоқ") << u("Is\u02BChoq");
    QTest::addRow("guillemets") << u("«Китоб»") << u("\u201CKitob\u201D");
    QTest::addRow("straight quotes") << u("\"китоб\"") << u("\u201Ckitob\u201D");
    QTest::addRow("lone guillemet") << u("« китоб") << u("« kitob");
    QTest::addRow("empty guillemets") << u("«»") << u("«»");
    // The first two straight quotes form an empty pair and stay as they are. The next pair, around
    // "а", becomes curly quotes.
    QTest::addRow("empty straight quotes open the next pair") << u("\"\"\"а\"") << u("\"\"\u201Ca\u201D");
    QTest::addRow("soft sign dropped") << u("альбом") << u("albom");
    // ы is not in the table, so it passes through while м is converted.
    QTest::addRow("letters outside the table stay") << u("мы") << u("mы");
    // Plain transliterate does not protect markup. Only transliterateOutsideTags leaves tags
    // alone.
    QTest::addRow("tags converted as text") << u("<b>ҳадис</b>") << u("<b>hadis</b>");
    QTest::addRow("vowelled Arabic stays") << u("ٱلصَّلَاةُ خَيْرٌ") << u("ٱلصَّلَاةُ خَيْرٌ");
    // A run of different apostrophes after ў collapses into the single ASCII apostrophe of "o'".
    QTest::addRow("apostrophe run merged") << u("ў\u2019’ка") << u("o'ka");
    // Results the definition gives although a reader might expect otherwise.
    QTest::addRow("Ее at text start") << u("Ее") << u("Ee");
    // After a space, both Е and е get "y" ("Yeye"). At the very start of the text, the previous
    // row gives "Ee".
    QTest::addRow("Ее after a space") << u(" Ее") << u(" Yeye");
    QTest::addRow("lone capital ye") << u("Е") << u("E");
    // The first Е's match takes the space before it, so the second Е sees no space and stays "E".
    QTest::addRow("second Е loses the space the first took") << u("Е Е") << u("Ye E");
    // The first Ц's match uses the А after it, so the second Ц has no vowel before it and becomes
    // "S", not "TS".
    QTest::addRow("tse pair shares a vowel") << u("АЦАЦА") << u("ATSASA");
    // The capital before the second Ё was already used by the first Ё's match, so the second Ё
    // gets title case "Yo".
    QTest::addRow("capital before yo taken by the one before") << u("ЁАЁ") << u("YOAYo");
    QTest::addRow("hard sign before ye") << u("ъе") << u("ye");
    // The ЕЪ pair is matched before the ЪЕ pair, so the Е stays "E" between two U+02BC.
    QTest::addRow("ye plus hard sign wins over hard sign plus ye") << u("ЪЕЪ") << u("\u02BCE\u02BC");
}

// Each row must be matched by the reference as well as by the fast converter, so the expected text
// itself follows the definition.
void TestUzTranslit::cyrillicToLatin()
{
    QFETCH(QString, cyrillic);
    QFETCH(QString, latin);
    QCOMPARE(reference::cyr2Lat(cyrillic), latin);
    QCOMPARE(m_cyr2Lat.transliterate(cyrillic), latin);
}

void TestUzTranslit::latinToCyrillic_data()
{
    QTest::addColumn<QString>("latin");
    QTest::addColumn<QString>("cyrillic");

    QTest::addRow("empty") << QString() << QString();
    // The ASCII apostrophe, U+02BB, U+2018 and the grave accent after o all give ў, as the
    // following rows show.
    QTest::addRow("ascii apostrophe") << u("O'zbek") << u("Ўзбек");
    QTest::addRow("turned comma") << u("O\u02BBzbek") << u("Ўзбек");
    QTest::addRow("left single quote") << u("O\u2018zbek") << u("Ўзбек");
    QTest::addRow("grave accent") << u("O`zbek") << u("Ўзбек");
    QTest::addRow("g with apostrophe") << u("g'alaba") << u("ғалаба");
    QTest::addRow("modifier apostrophe") << u("ma\u02BCno") << u("маъно");
    // An ASCII apostrophe that does not follow o or g becomes the hard sign.
    QTest::addRow("apostrophe as hard sign") << u("ma'no") << u("маъно");
    // A search typed in Arabic reaches the index as typed, harakat and all.
    QTest::addRow("vowelled Arabic stays") << u("ٱلصَّلَاةُ خَيْرٌ") << u("ٱلصَّلَاةُ خَيْرٌ");
    QTest::addRow("mo'tabar") << u("mo'tabar") << u("мўътабар");
    // The hyphen of a particle is dropped, and the particle is joined to the word before it.
    QTest::addRow("particle yu") << u("keldi-yu") << u("келдию");
    QTest::addRow("particle da") << u("sen-da") << u("сенда");
    QTest::addRow("e at word start") << u("ekran") << u("экран");
    QTest::addRow("e after o") << u("poeziya") << u("поэзия");
    QTest::addRow("e after a consonant") << u("keldi") << u("келди");
    // Exception words are matched whole. "tsirk" is not among them, so it is converted letter by
    // letter into "тсирк".
    QTest::addRow("exception tsikl") << u("tsikl") << u("цикл");
    QTest::addRow("no exception for tsirk") << u("tsirk") << u("тсирк");
    QTest::addRow("exception prinsip") << u("prinsip") << u("принцип");
    // Exceptions also match inside a longer word.
    QTest::addRow("exception inside a word") << u("stansiya") << u("станция");
    QTest::addRow("capitals") << u("KELDI") << u("КЕЛДИ");
    QTest::addRow("yo with apostrophe") << u("yo'l") << u("йўл");
    QTest::addRow("ya in capitals") << u("YANGI") << u("ЯНГИ");
    QTest::addRow("s'h") << u("Is'hoq") << u("Исъҳоқ");
    // Even tag names are converted by plain transliterate: "<b>" becomes "<б>".
    QTest::addRow("tags converted too") << u("<b>kitob</b>") << u("<б>китоб</б>");
    // c and w have no table entry, so they stay Latin.
    QTest::addRow("c and w stay Latin") << u("cw") << u("cw");
    // The soft-sign marker disappears before a letter but becomes ь at the end of a word, as the
    // next row shows.
    QTest::addRow("soft-sign marker before a letter") << u("al[ь]bom") << u("албом");
    QTest::addRow("soft-sign marker at the end") << u("mol[ь]") << u("моль");
    // Results the definition gives although a reader might expect otherwise.
    QTest::addRow("EE at text start") << u("EE") << u("ЕЭ");
    // In a run of E's the results alternate Э, Е, Э, because each match uses the E it looks at.
    QTest::addRow("every other E in a run") << u("cEEE") << u("cЭЕЭ");
    // The -u joined to "da" leaves the hyphen before it in place.
    QTest::addRow("joined particle blocks the one before") << u("bor-u-da") << u("бор-уда");
    QTest::addRow("particles joined right to left") << u("bor-da-u") << u("бордау");
    // The first marker takes the second marker's opening bracket, so only the first becomes ь.
    QTest::addRow("marker swallowed by the one before") << u("[ь][ь]") << u("ь[ь]");
    QTest::addRow("lone modifier apostrophe stays") << u("\u02BC") << u("\u02BC");
    // An e after a, followed by v, gives е, not the э of "poeziya".
    QTest::addRow("ev after a vowel") << u("aev") << u("аев");
}

void TestUzTranslit::latinToCyrillic()
{
    QFETCH(QString, latin);
    QFETCH(QString, cyrillic);
    QCOMPARE(reference::lat2Cyr(latin), cyrillic);
    QCOMPARE(m_lat2Cyr.transliterate(latin), cyrillic);
}

// Converting the same text again gives the same result, and the input string itself is left
// unchanged.
void TestUzTranslit::oneInstanceServesManyCalls()
{
    const QString first = u("Ўзбекистон");
    QCOMPARE(m_cyr2Lat.transliterate(first), u("O'zbekiston"));
    QCOMPARE(m_cyr2Lat.transliterate(u("ЯНГИ")), u("YANGI"));
    QCOMPARE(m_cyr2Lat.transliterate(first), u("O'zbekiston"));
    QCOMPARE(first, u("Ўзбекистон"));
    QCOMPARE(m_lat2Cyr.transliterate(u("YANGI")), u("ЯНГИ"));
}

// Rows of text with nothing to convert cost no allocation.
void TestUzTranslit::unchangedTextIsNotCopied()
{
    // Equal constData pointers mean the result shares the input's data through implicit sharing,
    // rather than holding a new copy.
    const QString latin = u("kitob 1-bob, 12 ");
    QCOMPARE(m_cyr2Lat.transliterate(latin).constData(), latin.constData());
    const QString cyrillic = u("китоб 1-боб, 12 ");
    QCOMPARE(m_lat2Cyr.transliterate(cyrillic).constData(), cyrillic.constData());
}

// The scanners decide "word character" per UTF-16 unit exactly as \w of the regular expressions does.
void TestUzTranslit::wordCharactersAreThoseOfTheRules()
{
    // Checks all 65536 UTF-16 units, lone surrogates included, and counts every one where
    // QRegExp's \w and isWordChar disagree.
    QRegExp word(QStringLiteral("\\w"));
    int differences = 0;
    for (int c = 0; c <= 0xFFFF; ++c) {
        if (word.exactMatch(QString(QChar(ushort(c)))) != translit::isWordChar(char16_t(c)))
            ++differences;
    }
    QCOMPARE(differences, 0);
}

// QTEST_APPLESS_MAIN creates no application object. These converters need only QString and the
// regular expressions.
QTEST_APPLESS_MAIN(TestUzTranslit)
#include "tst_uztranslit.moc"
