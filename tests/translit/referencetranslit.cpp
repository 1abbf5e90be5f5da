/*
 * Reference transliteration between Cyrillic and Latin text, built as a fixed chain of literal and
 * regular-expression replacements over a copy of the input. Three static tables of string pairs
 * are split by column() into index-aligned lists, cached on first use. applyList applies a table's
 * rows in order, so each row sees the text already rewritten by the rows above it. cyr2Lat and
 * lat2Cyr each run numbered steps in sequence, and later steps match exactly what earlier steps
 * left unconverted. Reordering steps or table rows therefore changes the output.
 */
#include "referencetranslit.h"

#include <QRegExp>

namespace reference {
namespace {

    // One replacement rule: every occurrence of from becomes to. Both point to UTF-16 string
    // literals, which have static storage, so the pointers stay valid for the whole run.
    struct Pair
    {
        const char16_t* from;
        // May be empty. The last two rows of tableC use an empty target, so their source letter is
        // deleted from the text.
        const char16_t* to;
    };

    // Rules for cyr2Lat step 3. Two-letter sequences sit above the single letters so that a pair
    // is consumed before its letters could be converted one by one. Capital Ё Ч Ш Ю Я, Ц/ц and
    // single Е/е have no row here and stay Cyrillic for the later steps that rely on seeing them.
    const Pair tableC[] = {
        { u"\u0415\u042A", u"E\u02BC" },
        { u"\u0415\u044A", u"E\u02BC" },
        { u"\u0435\u044A", u"e\u02BC" },
        { u"\u0421\u04B2", u"S\u02BCH" },
        { u"\u0421\u04B3", u"S\u02BCh" },
        { u"\u0441\u04B3", u"s\u02BCh" },
        { u"\u042C\u0415", u"YE" },
        { u"\u044C\u0435", u"ye" },
        { u"\u042C\u0401", u"YO" },
        { u"\u044C\u0451", u"yo" },
        { u"\u042A\u0415", u"YE" },
        { u"\u044A\u0435", u"ye" },
        { u"\u042A\u0401", u"YO" },
        { u"\u044A\u0451", u"yo" },
        { u"\u0410", u"A" },
        { u"\u0430", u"a" },
        { u"\u0411", u"B" },
        { u"\u0431", u"b" },
        { u"\u0412", u"V" },
        { u"\u0432", u"v" },
        { u"\u0413", u"G" },
        { u"\u0433", u"g" },
        { u"\u0414", u"D" },
        { u"\u0434", u"d" },
        { u"\u0451", u"yo" },
        { u"\u0416", u"J" },
        { u"\u0436", u"j" },
        { u"\u0417", u"Z" },
        { u"\u0437", u"z" },
        { u"\u0418", u"I" },
        { u"\u0438", u"i" },
        { u"\u0419", u"Y" },
        { u"\u0439", u"y" },
        { u"\u041A", u"K" },
        { u"\u043A", u"k" },
        { u"\u041B", u"L" },
        { u"\u043B", u"l" },
        { u"\u041C", u"M" },
        { u"\u043C", u"m" },
        { u"\u041D", u"N" },
        { u"\u043D", u"n" },
        { u"\u041E", u"O" },
        { u"\u043E", u"o" },
        { u"\u041F", u"P" },
        { u"\u043F", u"p" },
        { u"\u0420", u"R" },
        { u"\u0440", u"r" },
        { u"\u0421", u"S" },
        { u"\u0441", u"s" },
        { u"\u0422", u"T" },
        { u"\u0442", u"t" },
        { u"\u0423", u"U" },
        { u"\u0443", u"u" },
        { u"\u0424", u"F" },
        { u"\u0444", u"f" },
        { u"\u0425", u"X" },
        { u"\u0445", u"x" },
        { u"\u0447", u"ch" },
        { u"\u0448", u"sh" },
        { u"\u042D", u"E" },
        { u"\u044D", u"e" },
        { u"\u044E", u"yu" },
        { u"\u044F", u"ya" },
        { u"\u040E", u"O\u02BB" },
        { u"\u045E", u"o\u02BB" },
        { u"\u049A", u"Q" },
        { u"\u049B", u"q" },
        { u"\u0492", u"G\u02BB" },
        { u"\u0493", u"g\u02BB" },
        { u"\u04B2", u"H" },
        { u"\u04B3", u"h" },
        { u"\u042A", u"\u02BC" },
        { u"\u044A", u"\u02BC" },
        { u"\u042C", u"" },
        { u"\u044C", u"" },
    };

    // Whole-fragment exceptions for lat2Cyr step 5. They run before the letter table, so the
    // fragment gets a fixed spelling instead of a letter-by-letter one. Rows come in two or three
    // casings because matching is case-sensitive. Longer rows precede their tails: "tsia" is
    // replaced before "sia" is tried, so the tail no longer exists; reversed, "tsia" would become
    // "t" plus the "sia" result.
    const Pair tableX[] = {
        { u"SINGARI", u"\u0421\u0418\u041D\u0413\u0410\u0420\u0418" },
        { u"Singari", u"\u0421\u0438\u043D\u0433\u0430\u0440\u0438" },
        { u"singari", u"\u0441\u0438\u043D\u0433\u0430\u0440\u0438" },
        { u"PRINSIP", u"\u041F\u0420\u0418\u041D\u0426\u0418\u041F" },
        { u"Prinsip", u"\u041F\u0440\u0438\u043D\u0446\u0438\u043F" },
        { u"prinsip", u"\u043F\u0440\u0438\u043D\u0446\u0438\u043F" },
        { u"KSIYA", u"\u041A\u0426\u0418\u042F" },
        { u"ksiya", u"\u043A\u0446\u0438\u044F" },
        { u"KSION", u"\u041A\u0426\u0418\u041E\u041D" },
        { u"ksion", u"\u043A\u0446\u0438\u043E\u043D" },
        { u"NSIYA", u"\u041D\u0426\u0418\u042F" },
        { u"nsiya", u"\u043D\u0446\u0438\u044F" },
        { u"NSION", u"\u041D\u0426\u0418\u041E\u041D" },
        { u"nsion", u"\u043D\u0446\u0438\u043E\u043D" },
        { u"RSION", u"\u0420\u0426\u0418\u041E\u041D" },
        { u"rsion", u"\u0440\u0446\u0438\u043E\u043D" },
        { u"TSION", u"\u0426\u0418\u041E\u041D" },
        { u"tsion", u"\u0446\u0438\u043E\u043D" },
        { u"TSIST", u"\u0426\u0418\u0421\u0422" },
        { u"tsist", u"\u0446\u0438\u0441\u0442" },
        { u"TSIZM", u"\u0426\u0418\u0417\u041C" },
        { u"tsizm", u"\u0446\u0438\u0437\u043C" },
        { u"TSIT", u"\u0426\u0418\u0422" },
        { u"tsit", u"\u0446\u0438\u0442" },
        { u"DETSI", u"\u0414\u0415\u0426\u0418" },
        { u"detsi", u"\u0434\u0435\u0446\u0438" },
        { u"TSEVT", u"\u0426\u0415\u0412\u0422" },
        { u"tsevt", u"\u0446\u0435\u0432\u0442" },
        { u"TSEPT", u"\u0426\u0415\u041F\u0422" },
        { u"tsept", u"\u0446\u0435\u043F\u0442" },
        { u"TSER", u"\u0426\u0415\u0420" },
        { u"tser", u"\u0446\u0435\u0440" },
        { u"TSIA", u"\u0426\u0418\u0410" },
        { u"tsia", u"\u0446\u0438\u0430" },
        { u"SIA", u"\u0426\u0418\u0410" },
        { u"sia", u"\u0446\u0438\u0430" },
        { u"TSIKL", u"\u0426\u0418\u041A\u041B" },
        { u"tsikl", u"\u0446\u0438\u043A\u043B" },
        { u"SIKL", u"\u0426\u0418\u041A\u041B" },
        { u"sikl", u"\u0446\u0438\u043A\u043B" },
        { u"VITSE", u"\u0412\u0418\u0426\u0415" },
        { u"vitse", u"\u0432\u0438\u0446\u0435" },
        { u"TSIYA", u"\u0426\u0418\u042F" },
        { u"tsiya", u"\u0446\u0438\u044F" },
        { u"TSIO", u"\u0426\u0418\u041E" },
        { u"tsio", u"\u0446\u0438\u043E" },
        { u"TSIU", u"\u0426\u0418\u0423" },
        { u"tsiu", u"\u0446\u0438\u0443" },
        { u"SIU", u"\u0426\u0418\u0423" },
        { u"siu", u"\u0446\u0438\u0443" },
    };

    // Letter table for lat2Cyr step 7. Multi-letter rows precede single letters. For example, "sh"
    // is listed above "s" and "h", so it becomes one letter; if "s" came first, "sh" would yield
    // two letters. E and e have no row, and steps 9 to 12 handle them.
    const Pair tableL[] = {
        { u"YO'", u"\u0419\u040E" },
        { u"Yo'", u"\u0419\u045E" },
        { u"yo'", u"\u0439\u045E" },
        { u"YO", u"\u0401" },
        { u"Yo", u"\u0401" },
        { u"yo", u"\u0451" },
        { u"YA", u"\u042F" },
        { u"Ya", u"\u042F" },
        { u"ya", u"\u044F" },
        { u"YE", u"\u0415" },
        { u"Ye", u"\u0415" },
        { u"ye", u"\u0435" },
        { u"YU", u"\u042E" },
        { u"Yu", u"\u042E" },
        { u"yu", u"\u044E" },
        { u"CH", u"\u0427" },
        { u"Ch", u"\u0427" },
        { u"ch", u"\u0447" },
        { u"S'H", u"\u0421\u04B2" },
        { u"S'h", u"\u0421\u04B3" },
        { u"s'h", u"\u0441\u04B3" },
        { u"SH", u"\u0428" },
        { u"Sh", u"\u0428" },
        { u"sh", u"\u0448" },
        { u"A", u"\u0410" },
        { u"a", u"\u0430" },
        { u"B", u"\u0411" },
        { u"b", u"\u0431" },
        { u"D", u"\u0414" },
        { u"d", u"\u0434" },
        { u"F", u"\u0424" },
        { u"f", u"\u0444" },
        { u"G", u"\u0413" },
        { u"g", u"\u0433" },
        { u"H", u"\u04B2" },
        { u"h", u"\u04B3" },
        { u"I", u"\u0418" },
        { u"i", u"\u0438" },
        { u"J", u"\u0416" },
        { u"j", u"\u0436" },
        { u"K", u"\u041A" },
        { u"k", u"\u043A" },
        { u"L", u"\u041B" },
        { u"l", u"\u043B" },
        { u"M", u"\u041C" },
        { u"m", u"\u043C" },
        { u"N", u"\u041D" },
        { u"n", u"\u043D" },
        { u"O", u"\u041E" },
        { u"o", u"\u043E" },
        { u"P", u"\u041F" },
        { u"p", u"\u043F" },
        { u"Q", u"\u049A" },
        { u"q", u"\u049B" },
        { u"R", u"\u0420" },
        { u"r", u"\u0440" },
        { u"S", u"\u0421" },
        { u"s", u"\u0441" },
        { u"T", u"\u0422" },
        { u"t", u"\u0442" },
        { u"U", u"\u0423" },
        { u"u", u"\u0443" },
        { u"V", u"\u0412" },
        { u"v", u"\u0432" },
        { u"X", u"\u0425" },
        { u"x", u"\u0445" },
        { u"Y", u"\u0419" },
        { u"y", u"\u0439" },
        { u"Z", u"\u0417" },
        { u"z", u"\u0437" },
    };

    // Takes one side of a table, keeping row order: the `to` strings when target is true, the
    // `from` strings otherwise. The array reference lets N be deduced, so the loop covers the
    // whole table. fromUtf16 reads each literal up to its terminating null.
    template <size_t N> QStringList column(const Pair (&table)[N], bool target)
    {
        QStringList list;
        for (const Pair& p : table)
            list.append(QString::fromUtf16(target ? p.to : p.from));
        return list;
    }

    // Pattern P → R with Qt's QRegExp, compiled here and now.
    void rewrite(QString& text, const QString& pattern, const QString& replacement)
    {
        // QString::replace with a QRegExp replaces every non-overlapping match and expands \1 to
        // \9 in the replacement. A group outside the matched alternative expands to nothing, which
        // the multi-alternative patterns below depend on.
        text.replace(QRegExp(pattern), replacement);
    }

    // Replaces every occurrence of from[i] with to[i], one row at a time. The output of an earlier
    // row can therefore be matched by a later row. Each row of from needs a matching index in to.
    void applyList(QString& text, const QStringList& from, const QStringList& to)
    {
        for (int i = 0; i < from.size(); ++i)
            text.replace(from.at(i), to.at(i), Qt::CaseSensitive);
    }

    // The negated class of the E/e rule: Cyrillic letters except А, О, У.
    const QString cyrillicSet = QStringLiteral(
        "\u0411\u0412\u0413\u0414\u0415\u0401\u0416\u0417\u0418\u0419\u041A\u041B\u041C\u041D\u041F\u0420\u0421"
        "\u0422\u0424\u0425\u0426\u0427\u0428\u042A\u042B\u042C\u042D\u042E\u042F\u040E\u049A\u0492\u04B2\u0431"
        "\u0432\u0433\u0434\u0435\u0451\u0436\u0437\u0438\u0439\u043A\u043B\u043C\u043D\u043F\u0440\u0441\u0442"
        "\u0444\u0445\u0446\u0447\u0448\u044A\u044B\u044C\u044D\u044E\u044F\u045E\u049B\u0493\u04B3");

} // namespace

// The tables are data, built once; only the regular expressions are compiled on every call.
QStringList cyrSequences()
{
    // Built on the first call only; C++11 makes this initialisation happen once. This list and
    // latSequences are the two aligned columns of tableC.
    static const QStringList list = column(tableC, false);
    return list;
}

QStringList latSequences()
{
    static const QStringList list = column(tableC, true);
    return list;
}

// Source side of tableX, aligned index by index with exceptionCyrillic.
QStringList exceptionLatin()
{
    static const QStringList list = column(tableX, false);
    return list;
}

QStringList exceptionCyrillic()
{
    static const QStringList list = column(tableX, true);
    return list;
}

// Source side of tableL, aligned index by index with letterCyrillic.
QStringList letterLatin()
{
    static const QStringList list = column(tableL, false);
    return list;
}

QStringList letterCyrillic()
{
    static const QStringList list = column(tableL, true);
    return list;
}

QString cyr2Lat(const QString& input)
{
    QString text = input;
    // 1, 2: quotes
    rewrite(text, QStringLiteral("\"([^\"]+)\""), QStringLiteral("\u201C\\1\u201D"));
    // Only pairs with non-empty content are rewritten, because [^\"]+ needs at least one
    // character. An empty "" or an unpaired quote stays as it is.
    rewrite(text, QStringLiteral("\u00AB([^\u00BB]+)\u00BB"), QStringLiteral("\u201C\\1\u201D"));
    // 3: table C
    applyList(text, cyrSequences(), latSequences());
    // 4-8: capital Ё Ч Ш Ю Я
    const struct
    {
        // The Cyrillic capital this iteration rewrites.
        QString letter;
        // Used when the letter stands next to another capital, e.g. "ЧA" becomes "CHA".
        QString capitals;
        // Used in every other case, e.g. "Чa" becomes "Cha" and a lone "Ч" becomes "Ch".
        QString title;
    } cased[] = {
        { QStringLiteral("\u0401"), QStringLiteral("YO"), QStringLiteral("Yo") },
        { QStringLiteral("\u0427"), QStringLiteral("CH"), QStringLiteral("Ch") },
        { QStringLiteral("\u0428"), QStringLiteral("SH"), QStringLiteral("Sh") },
        { QStringLiteral("\u042E"), QStringLiteral("YU"), QStringLiteral("Yu") },
        { QStringLiteral("\u042F"), QStringLiteral("YA"), QStringLiteral("Ya") },
    };
    // A capital beside the letter: a Latin one, or a Cyrillic capital whose own step comes later
    // (still unconverted here), so that a word written wholly in capitals stays so.
    QString laterCapitals = QStringLiteral("\u0401\u0427\u0428\u042E\u042F\u0426\u0415");
    for (const auto& c : cased) {
        const QString& x = c.letter;
        // Letters handled in earlier iterations are already Latin and covered by A-Z, so only
        // letters still to come stay in the class. For Ч, the class becomes [A-Z, Ш, Ю, Я, Ц, Е].
        laterCapitals.remove(x);
        const QString capital = QStringLiteral("([A-Z") + laterCapitals + QStringLiteral("])");
        // In "(C)X|X(C)", only one of \1 and \2 is set, so the neighbouring capital is kept on
        // whichever side it stood.
        rewrite(text, capital + x + QStringLiteral("|") + x + capital,
            QStringLiteral("\\1") + c.capitals + QStringLiteral("\\2"));
        // Catches every occurrence the capital rule left behind. Whitespace captured in \2 is
        // written back unchanged.
        rewrite(text, x + QStringLiteral("([a-z])|") + x + QStringLiteral("(\\s+)|") + x,
            c.title + QStringLiteral("\\1\\2"));
    }
    // 9, 10: Ц, ц (the fourth vowel of each class is the Cyrillic Е/е)
    rewrite(text, QStringLiteral("([AOU\u0415I])\u0426([AOU\u0415I])"), QStringLiteral("\\1TS\\2"));
    // Ц or ц is written TS or ts only between two vowels, e.g. "aцa" becomes "atsa". The class
    // holds the Cyrillic Е/е because those letters are converted only in steps 11 to 15.
    rewrite(text, QStringLiteral("([aou\u0435i])\u0446([aou\u0435i])"), QStringLiteral("\\1ts\\2"));
    // Every remaining Ц becomes S, e.g. a word-initial "Цa" becomes "Sa".
    rewrite(text, QStringLiteral("\u0426"), QStringLiteral("S"));
    rewrite(text, QStringLiteral("\u0446"), QStringLiteral("s"));
    // 11-13: capital Е
    rewrite(text, QStringLiteral("([^\\w])\u0415([A-Z])|([AOUEI])\u0415([A-Z])|^\u0415([A-Z])"),
        QStringLiteral("\\1\\3YE\\2\\4\\5"));
    // Word-initial Е (at the text start or after a non-word character) followed by a small letter
    // or by a non-word character becomes "Ye". The last alternative catches any other word-initial
    // Е. Only the groups of the matched alternative are set, so the replacement's unset groups
    // expand to nothing.
    rewrite(text,
        QStringLiteral("([^\\w])\u0415([a-z])|([^\\w])\u0415([^\\w])|^\u0415([a-z])|^\u0415([^\\w])|([^\\w])\u0415"),
        QStringLiteral("\\1\\3\\7Ye\\2\\4\\5\\6"));
    // Every Е still left follows a word character that is not a vowel, e.g. "LЕ" becomes "LE".
    rewrite(text, QStringLiteral("\u0415"), QStringLiteral("E"));
    // 14, 15: small е
    rewrite(text, QStringLiteral("^\u0435|([^\\w])\u0435|([aouei])\u0435"), QStringLiteral("\\1\\2ye"));
    rewrite(text, QStringLiteral("\u0435"), QStringLiteral("e"));
    // 16: apostrophe variants
    rewrite(text, QStringLiteral("[\u02BB\u2019'`\u2018]+"), QStringLiteral("'"));
    return text;
}

QString lat2Cyr(const QString& input)
{
    QString text = input;
    // 1: g and o with any of the six apostrophe signs
    const QString marks[] = { QStringLiteral("\u02BB"), QStringLiteral("\u02BC"), QStringLiteral("\u2019"),
        QStringLiteral("'"), QStringLiteral("`"), QStringLiteral("\u2018") };
    // Pairs each Latin letter with the Cyrillic letter it forms when followed by one of the marks.
    const struct
    {
        QChar latin;
        QString cyrillic;
    } letters[] = {
        { QLatin1Char('G'), QStringLiteral("\u0492") },
        { QLatin1Char('g'), QStringLiteral("\u0493") },
        { QLatin1Char('O'), QStringLiteral("\u040E") },
        { QLatin1Char('o'), QStringLiteral("\u045E") },
    };
    // Each pattern is an alternation such as "G'|G`|…" over all six marks. None of the marks is a
    // regex metacharacter, so each alternative matches literally. This step runs before step 2 so
    // that those marks are still in the text.
    for (const auto& l : letters) {
        QStringList alternatives;
        for (const QString& m : marks)
            alternatives.append(QString(l.latin) + m);
        rewrite(text, alternatives.join(QLatin1Char('|')), l.cyrillic);
    }
    // 2: the other apostrophes become ʼ
    rewrite(text, QStringLiteral("\u02BB|\u2019|'|`|\u2018"), QStringLiteral("\u02BC"));
    // 3
    text.replace(QStringLiteral("M\u040EJ"), QStringLiteral("\u041C\u040E\u042A\u0416"), Qt::CaseSensitive);
    // These rows match a letter that only step 1 produces, so they must run after it. Each form
    // appears in its three casings.
    text.replace(QStringLiteral("M\u045Ej"), QStringLiteral("\u041C\u045E\u044A\u0436"), Qt::CaseSensitive);
    text.replace(QStringLiteral("m\u045Ej"), QStringLiteral("\u043C\u045E\u044A\u0436"), Qt::CaseSensitive);
    text.replace(QStringLiteral("M\u040ET"), QStringLiteral("\u041C\u040E\u042A\u0422"), Qt::CaseSensitive);
    text.replace(QStringLiteral("M\u045Et"), QStringLiteral("\u041C\u045E\u044A\u0442"), Qt::CaseSensitive);
    text.replace(QStringLiteral("m\u045Et"), QStringLiteral("\u043C\u045E\u044A\u0442"), Qt::CaseSensitive);
    // 4: particles
    rewrite(text, QStringLiteral("-da\\b"), QStringLiteral("d\u0430"));
    rewrite(text, QStringLiteral("-ku\\b"), QStringLiteral("ku"));
    rewrite(text, QStringLiteral("-chi\\b"), QStringLiteral("chi"));
    rewrite(text, QStringLiteral("-yu\\b"), QStringLiteral("yu"));
    rewrite(text, QStringLiteral("-u\\b"), QStringLiteral("u"));
    // 5: table X
    applyList(text, exceptionLatin(), exceptionCyrillic());
    // 6: the hard sign
    rewrite(text, QStringLiteral("\u02BC([A-Z])"), QStringLiteral("\u042A\\1"));
    rewrite(text, QStringLiteral("\u02BC([a-z])"), QStringLiteral("\u044A\\1"));
    // A mark after O/E, whether Latin or Cyrillic and with no letter after it, also becomes the
    // hard sign.
    rewrite(text, QStringLiteral("([\u041E\u0415OE])\u02BC"), QStringLiteral("\\1\u042A"));
    rewrite(text, QStringLiteral("([\u043E\u0435oe])\u02BC"), QStringLiteral("\\1\u044A"));
    // 7: table L
    applyList(text, letterLatin(), letterCyrillic());
    // 8: soft-sign markers
    rewrite(text, QStringLiteral("\\[\u044C\\]([a-z\u0430-\u044F\u045E\u049B\u0493\u04B3])"), QStringLiteral("\\1"));
    rewrite(text, QStringLiteral("\\[\u042C\\]([A-Z\u0410-\u042F\u040E\u049A\u0492\u04B2])"), QStringLiteral("\\1"));
    rewrite(text, QStringLiteral("\\[\u044C\\]([^\\w])|\\[\u044C\\]$"), QStringLiteral("\u044C\\1"));
    rewrite(text, QStringLiteral("\\[\u042C\\]([^\\w])|\\[\u042C\\]$"), QStringLiteral("\u042C\\1"));
    // 9-12: E/e
    rewrite(
        text, QStringLiteral("^E|([^") + cyrillicSet + QStringLiteral("])E|([\\s+])E"), QStringLiteral("\\1\\2\u042D"));
    // The rule above turns E into U+042D at the text start, after whitespace, or after any
    // character outside cyrillicSet, such as А, О, У, Latin letters and punctuation. Any E left
    // follows a letter in cyrillicSet and becomes Е.
    rewrite(text, QStringLiteral("E"), QStringLiteral("\u0415"));
    rewrite(
        text, QStringLiteral("^e|([^") + cyrillicSet + QStringLiteral("])e|([\\s+])e"), QStringLiteral("\\1\\2\u044D"));
    // Same split for the small letter: U+044D in the positions listed above, е everywhere else.
    rewrite(text, QStringLiteral("e"), QStringLiteral("\u0435"));
    // 13
    rewrite(text, QStringLiteral("([\u0430\u043E\u0443])\u044D\u0432"), QStringLiteral("\\1\u0435\u0432"));
    // After А, О or У, a U+042D/U+044D that steps 9 to 12 wrote before В/в is turned back into
    // Е/е, e.g. "aэв" becomes "aев".
    rewrite(text, QStringLiteral("([\u0410\u0430\u041E\u043E\u0423\u0443])\u042D\u0412"),
        QStringLiteral("\\1\u0415\u0412"));
    return text;
}

} // namespace reference
