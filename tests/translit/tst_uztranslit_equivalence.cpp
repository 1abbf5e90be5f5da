// The fast converters against the pass-by-pass reference on real Uzbek words (Debian's hunspell-uz list),
// on running marked-up text, and on generated strings full of the characters the rules care about.
#include "referencetranslit.h"
#include "sampletext.h"
#include "uzcyr2lat.h"
#include "uzlat2cyr.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>

namespace {

QString codePoints(const QString& s)
{
    QStringList parts;
    for (QChar c : s)
        parts.append(QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0')));
    return parts.join(QLatin1Char(' '));
}

// Collects differences and reports the first few in full.
class Differences
{
public:
    void check(const char* what, const QString& input, const QString& product, const QString& expected)
    {
        if (product == expected)
            return;
        if (m_count++ < 8)
            m_report += QStringLiteral("\n%1 of \"%2\" [%3]:\n  product   \"%4\"\n  reference \"%5\"")
                            .arg(QLatin1String(what), input, codePoints(input), product, expected);
    }
    bool none() const { return m_count == 0; }
    QByteArray report() const
    {
        return (QString::number(m_count) + QStringLiteral(" difference(s)") + m_report).toUtf8();
    }

private:
    int m_count = 0;
    QString m_report;
};

QString capitalised(const QString& w)
{
    return w.left(1).toUpper() + w.mid(1);
}

} // namespace

class TestUzTranslitEquivalence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyWordOnItsOwn();
    void everyFormLineByLine();
    void wordsInRunningText();
    void generatedCyrillic();
    void generatedLatin();
    void generatedCaseRules();
    void generatedLatinRules();

private:
    // Converts with both and records differences; returns the reference result.
    QString toLatin(Differences& d, const QString& cyrillic);
    QString toCyrillic(Differences& d, const QString& latin);
    QString generate(QRandomGenerator& random, const QStringList& tokens, int maxLength = 12);

    UzCyr2Lat m_cyr2Lat;
    UzLat2Cyr m_lat2Cyr;
    QStringList m_words;
};

void TestUzTranslitEquivalence::initTestCase()
{
    QFile dic(QStringLiteral(UZ_WORD_LIST));
    QVERIFY2(dic.open(QIODevice::ReadOnly),
        "the Uzbek word list " UZ_WORD_LIST " is missing: install hunspell-uz (scripts/setup-deps.sh)");
    // The affix file names the encoding of the list.
    QByteArray encoding = "UTF-8";
    QFile aff(QStringLiteral(UZ_WORD_LIST_AFFIXES));
    if (aff.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : aff.readAll().split('\n')) {
            if (line.startsWith("SET "))
                encoding = line.mid(4).trimmed();
        }
    }
    QTextCodec* codec = QTextCodec::codecForName(encoding);
    QVERIFY2(codec, QByteArray("unknown encoding of the word list: " + encoding).constData());
    const QStringList lines = codec->toUnicode(dic.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 1);
    const int declared = lines.first().trimmed().toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const QString word = lines.at(i).section(QLatin1Char('/'), 0, 0).trimmed();
        if (!word.isEmpty())
            m_words.append(word);
    }
    QCOMPARE(m_words.size(), declared);
    QVERIFY(m_words.size() > 90000);
}

QString TestUzTranslitEquivalence::toLatin(Differences& d, const QString& cyrillic)
{
    QString expected = reference::cyr2Lat(cyrillic);
    d.check("Cyrillic to Latin", cyrillic, m_cyr2Lat.transliterate(cyrillic), expected);
    return expected;
}

QString TestUzTranslitEquivalence::toCyrillic(Differences& d, const QString& latin)
{
    QString expected = reference::lat2Cyr(latin);
    d.check("Latin to Cyrillic", latin, m_lat2Cyr.transliterate(latin), expected);
    return expected;
}

// Words converted on their own, so that they meet the rules for the start and the end of a text: every word
// to Latin, and fixed shares of the other conversions (half of the Latin back, a third of the capitalised
// words, a sixth of the words in capitals, both ways). The reference compiles its regular expressions on
// every call, about 80 us, which bounds the shares; everyFormLineByLine converts every form.
void TestUzTranslitEquivalence::everyWordOnItsOwn()
{
    Differences d;
    for (int i = 0; i < m_words.size(); ++i) {
        const QString& word = m_words.at(i);
        const QString latin = toLatin(d, word);
        if (i % 2 == 0)
            toCyrillic(d, latin);
        if (i % 3 == 0) {
            const QString capitalisedLatin = toLatin(d, capitalised(word));
            if (i % 6 == 0)
                toCyrillic(d, capitalisedLatin);
        }
        if (i % 6 == 3)
            toCyrillic(d, toLatin(d, word.toUpper()));
    }
    QVERIFY2(d.none(), d.report().constData());
}

// All three forms of every word, one word per line, and their Latin back to Cyrillic the same way.
void TestUzTranslitEquivalence::everyFormLineByLine()
{
    Differences d;
    const int perText = 1000;
    for (int start = 0; start < m_words.size(); start += perText) {
        const QStringList words = m_words.mid(start, perText);
        QStringList upper;
        QStringList title;
        for (const QString& w : words) {
            upper.append(w.toUpper());
            title.append(capitalised(w));
        }
        for (const QStringList& forms : { words, upper, title })
            toCyrillic(d, toLatin(d, forms.join(QLatin1Char('\n'))));
    }
    QVERIFY2(d.none(), d.report().constData());
}

// Word starts, ends and neighbours that single words never show: the words of the list in baab-shaped text.
void TestUzTranslitEquivalence::wordsInRunningText()
{
    Differences d;
    const int chunk = 4000;
    for (int start = 0; start < m_words.size(); start += chunk) {
        const QStringList words = m_words.mid(start, chunk);
        const QString text = sample::baabText(words, 12000, quint32(start));
        toCyrillic(d, toLatin(d, text));
    }
    QVERIFY2(d.none(), d.report().constData());
}

QString TestUzTranslitEquivalence::generate(QRandomGenerator& random, const QStringList& tokens, int maxLength)
{
    QString s;
    const int length = 1 + int(random.bounded(quint32(maxLength)));
    for (int i = 0; i < length; ++i)
        s += tokens.at(int(random.bounded(quint32(tokens.size()))));
    return s;
}

static QStringList split(const char* utf8)
{
    return QString::fromUtf8(utf8).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Letters of every rule, letter pairs of the table, apostrophes, quotes, particles and markup.
void TestUzTranslitEquivalence::generatedCyrillic()
{
    QStringList tokens = split("А а Б б В в Г г Д д Е е Ё ё Ж ж З з И и Й й К к Л л М м Н н О о П п Р р С с "
                               "Т т У у Ф ф Х х Ц ц Ч ч Ш ш Ъ ъ Ь ь Ы ы Э э Ю ю Я я Ў ў Қ қ Ғ ғ Ҳ ҳ Щ "
                               "ЕЪ Еъ еъ еЪ СҲ Сҳ сҳ сҲ ЬЕ ье ЬЁ ьё ЪЕ ъе ЪЁ ъё Ье ьЕ ЪЕЪ ЬЕЪ "
                               "A O U E I a o u e i Y S T x Z "
                               "\u02BB \u02BC \u2019 ' ` \u2018 \" « » \u201C \u201D - -ю -да . , : ; ? ! ( ) + _ 0 7 "
                               "<b> </b> <p\u00A0class=\"x\"> &nbsp; [ь] [Ь] \u0301 \u0642 \U0001F600");
    tokens << QStringLiteral(" ") << QStringLiteral("  ") << QStringLiteral("\n") << QStringLiteral("\t");
    QRandomGenerator random(20240531);
    Differences d;
    for (int i = 0; i < 15000; ++i) {
        const QString s = generate(random, tokens);
        toLatin(d, s);
        toCyrillic(d, s);
    }
    QVERIFY2(d.none(), d.report().constData());
}

// Exception words and their overlaps, letter pairs, particles, apostrophe letters and E/e runs.
void TestUzTranslitEquivalence::generatedLatin()
{
    QStringList tokens = UzLat2Cyr().exceptionLatin();
    tokens += UzLat2Cyr().letterLatin();
    tokens += split("E e EE ee Ee c w ts TS si SI vi de tse tsi ksi nsi o' O' g' G' o\u02BB g\u2018 O` o\u2019 "
                    "M m \u040E \u045E J j T t mo'j Mo't MO'T "
                    "-da -ku -chi -yu -u - -d -c "
                    "\u02BB \u02BC \u2019 ' ` \u2018 [ь] [Ь] "
                    "а о у в э Э В А О У е Е ь Ь ё "
                    ". , ? + _ 5 \" « » <b> </b> &quot; \u0301");
    tokens << QStringLiteral(" ") << QStringLiteral("\n");
    QRandomGenerator random(19910901);
    Differences d;
    for (int i = 0; i < 15000; ++i) {
        const QString s = generate(random, tokens);
        toCyrillic(d, s);
        toLatin(d, s);
    }
    QVERIFY2(d.none(), d.report().constData());
}

// Short strings over the few characters the case rules of Cyrillic to Latin look at, where one match taking
// a neighbour away from the next shows up.
void TestUzTranslitEquivalence::generatedCaseRules()
{
    const QStringList tokens = split("Е е Е е Ц ц Ё Ч Ш Ю Я A O U I E a o u i e Ь ь Ъ Ў ў К л \u02BB ' . \" «");
    QRandomGenerator random(7041);
    Differences d;
    for (int i = 0; i < 25000; ++i)
        toLatin(d, generate(random, tokens + QStringList { QStringLiteral(" ") }, 8));
    QVERIFY2(d.none(), d.report().constData());
}

// The same for Latin to Cyrillic: E/e runs, particles in a row, hard signs and markers.
void TestUzTranslitEquivalence::generatedLatinRules()
{
    const QStringList tokens = split("E e E e -u -da -yu -chi -ku - \u02BC ' o' a o u v V A O c [ь] [Ь] . tsi si se "
                                     "\u044D \u042D \u0430 \u0432");
    QRandomGenerator random(5023);
    Differences d;
    for (int i = 0; i < 25000; ++i)
        toCyrillic(d, generate(random, tokens + QStringList { QStringLiteral(" ") }, 8));
    QVERIFY2(d.none(), d.report().constData());
}

QTEST_APPLESS_MAIN(TestUzTranslitEquivalence)
#include "tst_uztranslit_equivalence.moc"
