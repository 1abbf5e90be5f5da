/*
 * Generates a BookSource of made-up text with the markup of a real book, from a seed and a word
 * list. A Writer owns the one Random generator and the shuffled vocabulary, and every random
 * choice goes through that generator. The finished book therefore depends only on the seed, the
 * words, the size and the fixed order of calls in generateDemoBook. spread first divides baabs
 * over kitaabs and hadiths over baabs. The book is then built kitaab by kitaab with running ids.
 * readWordList turns a one-word-per-line file into the vocabulary.
 */
#include "demobook.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QVector>

namespace {
// A small linear congruential generator: the same numbers on every platform.
class Random
{
public:
    // The seed goes through one step of the same recurrence, so seed 0 still starts from a nonzero
    // state.
    explicit Random(quint32 seed)
        : m_state(quint64(seed) * 6364136223846793005ULL + 1442695040888963407ULL)
    {
    }
    // 31 random bits.
    quint32 next()
    {
        // Unsigned arithmetic wraps the state modulo 2^64; the high bits are returned because the
        // low bits of such a generator repeat with short periods.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Shifting by 33 keeps the top 31 bits, so the result is below 2^31.
        return quint32(m_state >> 33);
    }
    // n of zero or less yields 0 instead of dividing by zero; between includes both ends, so
    // between(5, 18) draws from 14 values.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint32(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    quint64 m_state;
};

// Common Arabic words of hadith texts, enough for titles and passages.
const char* const arabicWords[] = { "قال", "رسول", "الله", "صلى", "عليه", "وسلم", "عن", "أبي", "هريرة", "رضي", "عنه",
    "إن", "الأعمال", "بالنيات", "وإنما", "لكل", "امرئ", "ما", "نوى", "كتاب", "باب", "الإيمان", "الصلاة", "الزكاة",
    "الصوم", "الحج", "العلم", "الأدب", "البيوع", "الطهارة", "حدثنا", "أخبرنا", "قالت", "عائشة", "النبي", "من", "في",
    "على", "إلى", "يوم", "القيامة", "الجنة", "الناس", "خير", "الصدقة" };
constexpr int arabicWordCount = int(sizeof(arabicWords) / sizeof(arabicWords[0]));

class Writer
{
public:
    Writer(quint32 seed, const QStringList& words)
        : m_random(seed)
        , m_words(words)
    {
        // Shuffle once so that the frequent words are spread over the alphabet.
        for (int i = m_words.size() - 1; i > 0; --i)
            m_words.swapItemsAt(i, m_random.below(i + 1));
        // The fallback word is added after the shuffle so an empty vocabulary still gives word()
        // an entry to index.
        if (m_words.isEmpty())
            m_words << QStringLiteral("сўз");
    }

    Random& random() { return m_random; }

    // Zipf-like: a few words are very frequent, most are rare.
    QString word()
    {
        // u lies in [0, 1) because next() is below 2^31, and cubing it pushes the index toward the
        // front: with 1000 words u = 0.5 picks index 125, so half of all draws land in the first
        // eighth of the shuffled list.
        const double u = double(m_random.next()) / 2147483648.0;
        return m_words.at(int(double(m_words.size()) * u * u * u));
    }

    QString words(int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << word();
        return out.join(QLatin1Char(' '));
    }

    QString sentence(int low, int high)
    {
        QString s = words(m_random.between(low, high));
        // Every caller passes a low count of at least 3, so the string is never empty and its
        // first character can be capitalised.
        s[0] = s.at(0).toUpper();
        return s + QLatin1Char('.');
    }

    QString arabic(int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << QString::fromUtf8(arabicWords[m_random.below(arabicWordCount)]);
        return out.join(QLatin1Char(' '));
    }

    QString title(int low, int high)
    {
        QString t = words(m_random.between(low, high));
        t[0] = t.at(0).toUpper();
        return t;
    }

    // Arabic hadith text with every marker the reader knows.
    QString arabicHadith(quint32 number)
    {
        // The hadith number opens the text in an <arabicnum> tag; the markers below each have
        // their own chance, drawn in a fixed order so the same seed gives the same markers.
        QString text = QStringLiteral("<arabicnum>%1</arabicnum> - ").arg(number) + arabic(m_random.between(8, 30));
        if (m_random.chance(60))
            text += QStringLiteral(" r ");
        text += arabic(m_random.between(5, 25));
        // Wraps a short passage in the ornate parentheses U+FD3E and U+FD3F.
        if (m_random.chance(25))
            text += QStringLiteral(" ") + QChar(0xFD3E) + arabic(m_random.between(3, 8)) + QChar(0xFD3F);
        if (m_random.chance(15))
            text += QStringLiteral(" <aga>t</aga> ");
        if (m_random.chance(30))
            text += QStringLiteral(" %1").arg(m_random.between(1, 999));
        return text + QStringLiteral(".");
    }

    QString uzbekHadith(quint32 number)
    {
        QString text;
        // Only the first paragraph carries the hadith number, and a <br> may follow any paragraph
        // but the last.
        const int paragraphs = m_random.between(1, 4);
        for (int p = 0; p < paragraphs; ++p) {
            text += QStringLiteral("<p>");
            if (p == 0)
                text += QStringLiteral("%1. ").arg(number);
            const int sentences = m_random.between(1, 5);
            for (int s = 0; s < sentences; ++s)
                text += (s ? QStringLiteral(" ") : QString()) + sentence(5, 18);
            text += QStringLiteral("</p>");
            if (p + 1 < paragraphs && m_random.chance(20))
                text += QStringLiteral("<br>");
        }
        return text;
    }

    QString commentary()
    {
        QString text;
        const int paragraphs = m_random.between(1, 3);
        for (int p = 0; p < paragraphs; ++p) {
            // Later paragraphs are separated by either <br> or a bare newline, so both separators
            // occur in the data.
            if (p)
                text += m_random.chance(50) ? QStringLiteral("<br>") : QStringLiteral("\n");
            text += QStringLiteral("<p>") + sentence(6, 20);
            // The <rtl> span holds Arabic words, sometimes a number, and is always followed by
            // another sentence within the same paragraph.
            if (m_random.chance(60))
                text += QStringLiteral(" <rtl>") + arabic(m_random.between(2, 6))
                    + (m_random.chance(40) ? QStringLiteral(" %1").arg(m_random.between(1, 99)) : QString())
                    + QStringLiteral("</rtl> ") + sentence(3, 10);
            text += QStringLiteral("</p>");
        }
        return text;
    }

private:
    Random m_random;
    QStringList m_words;
};

// Spreads `total` items over `groups` groups, each getting at least one.
QVector<int> spread(Random& random, int total, int groups)
{
    // Each group starts at 1 and the remaining total - groups items go one at a time to random
    // groups, so the counts sum to total: 3900 baabs over 97 kitaabs hands out 3803. When total is
    // below groups, every group gets exactly 1.
    QVector<int> counts(groups, 1);
    for (int left = total - groups; left > 0; --left)
        ++counts[random.below(groups)];
    return counts;
}
}

BookSource generateDemoBook(quint32 seed, const QStringList& vocabulary, const DemoBookSize& size)
{
    Writer writer(seed, vocabulary);
    Random& random = writer.random();
    BookSource book;
    // Raising baabs to at least kitaabs gives every kitaab a baab; baabTotal equals the sum of
    // baabsPerKitaab, so baabIndex below never passes the end of hadithsPerBaab.
    const QVector<int> baabsPerKitaab = spread(random, qMax(size.baabs, size.kitaabs), size.kitaabs);
    const int baabTotal = qMax(size.baabs, size.kitaabs);
    const QVector<int> hadithsPerBaab = spread(random, qMax(size.hadiths, baabTotal), baabTotal);

    // Ids and hadith numbers run on across the whole book, while baab numbers restart at 1 in each
    // kitaab.
    quint32 baabId = 1, hadithId = 1, hadithNumber = 1;
    int baabIndex = 0;
    for (int k = 0; k < size.kitaabs; ++k) {
        BookSource::Kitaab kitaab;
        kitaab.id = quint32(k + 1);
        kitaab.number = quint32(k + 1);
        const QString name = writer.title(1, 3);
        kitaab.uzTitlePlain = name + QStringLiteral(" китоби");
        // Only uzTitle may get a <br> or a second line, and uzTitlePlain stays on a single line,
        // so both forms appear.
        kitaab.uzTitle = random.chance(30) ? name + QStringLiteral("<br>китоби") : kitaab.uzTitlePlain;
        if (random.chance(30))
            kitaab.uzTitle += QStringLiteral("\n") + writer.title(2, 4);
        kitaab.arTitle = QStringLiteral("كتاب ") + writer.arabic(random.between(1, 3));
        kitaab.content = writer.commentary();
        for (int b = 0; b < baabsPerKitaab.at(k); ++b, ++baabIndex) {
            BookSource::Baab baab;
            baab.id = baabId++;
            baab.number = quint32(b + 1);
            baab.uzTitlePlain = writer.title(3, 9) + QStringLiteral(" ҳақида боб");
            baab.uzTitle
                = random.chance(20) ? baab.uzTitlePlain + QStringLiteral("\n") + writer.title(2, 5) : baab.uzTitlePlain;
            baab.arTitle = QStringLiteral("باب ") + writer.arabic(random.between(2, 6));
            baab.content = random.chance(40) ? writer.commentary() : QString();
            for (int h = 0; h < hadithsPerBaab.at(baabIndex); ++h) {
                BookSource::Hadith hadith;
                hadith.id = hadithId++;
                hadith.number = hadithNumber++;
                hadith.uzContent = writer.uzbekHadith(hadith.number);
                hadith.arContent = writer.arabicHadith(hadith.number);
                baab.hadiths << hadith;
            }
            kitaab.baabs << baab;
        }
        book.kitaabs << kitaab;
    }

    QStringList appendixTitles;
    for (int a = 0; a < size.appendices; ++a) {
        // Every fifth entry repeats an earlier title: the newest one is shown.
        const bool repeat = a > 0 && a % 5 == 0;
        // Draws from all earlier titles, repeats included; the entry's id stays distinct and only
        // the title repeats.
        const QString title = repeat ? appendixTitles.at(random.below(appendixTitles.size())) : writer.title(1, 3);
        appendixTitles << title;
        book.appendices << BookSource::Titled { quint32(a + 1), title, writer.commentary() };
    }
    // With zero introductions the book carries no introductions table at all.
    book.hasIntroductions = size.introductions > 0;
    for (int i = 0; i < size.introductions; ++i)
        book.introductions << BookSource::Titled { quint32(i + 1), writer.title(1, 4),
            writer.sentence(20, 40) + QStringLiteral("\n") + writer.sentence(20, 40) };
    return book;
}

// Returns an empty list with error set when the file cannot be opened or yields no words.
QStringList readWordList(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error
            = QCoreApplication::translate("DemoBook", "cannot read the word list %1: %2").arg(path, file.errorString());
        return {};
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QStringList words;
    bool first = true;
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        // Everything from the first slash on is dropped, so "word/AB" gives "word" and a line
        // starting with a slash gives nothing.
        const int slash = line.indexOf(QLatin1Char('/'));
        if (slash >= 0)
            line.truncate(slash);
        // Only the first line may be a count: a numeric first line is skipped, while numeric lines
        // later on are kept as words.
        if (first) {
            first = false;
            bool isCount = false;
            line.toInt(&isCount);
            if (isCount)
                continue;
        }
        if (!line.isEmpty())
            words << line;
    }
    if (words.isEmpty())
        error = QCoreApplication::translate("DemoBook", "the word list %1 holds no words").arg(path);
    return words;
}
