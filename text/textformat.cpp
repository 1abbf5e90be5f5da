/*
 * Turns stored book markup into Qt rich text through string replacements and a few regular
 * expressions. Each thread gets its own QRegExp objects. The replacement table is built once and
 * only read after that. formatRichContent runs formatArabicSpan over each <rtl> passage before it
 * rewrites <rtl> and <p> into font and paragraph markup. The other functions each wrap or restyle
 * one kind of text.
 */
#include "textformat.h"

#include <QRegExp>
#include <array>
#include <utility>

namespace {
using Replacement = std::pair<QString, QString>;

// QRegExp keeps match state inside the object, so each thread gets its own.
QRegExp& lineBreaks()
{
    // A <br> tag or any run of carriage returns and line feeds counts as one break, so "\r\n"
    // makes a single paragraph break.
    thread_local QRegExp rx(QStringLiteral("<br>|[\r\n]+"));
    return rx;
}

QRegExp& rtlPassage()
{
    thread_local QRegExp rx = [] {
        QRegExp r(QStringLiteral("<rtl>(.*)</rtl>"));
        // Minimal matching stops .* at the first </rtl>, so two passages on one line are matched
        // separately.
        r.setMinimal(true);
        return r;
    }();
    return rx;
}

const std::array<Replacement, 15>& arabicReplacements()
{
    // The pairs are applied in table order by formatArabicSpan. None of the inserted font tags
    // holds a digit, so the digit replacements that follow cannot alter them.
    static const std::array<Replacement, 15> table { {
        { QStringLiteral("<arabicnum>"), QStringLiteral("<font face=\"Traditional Arabic\">") },
        { QStringLiteral("</arabicnum>"), QStringLiteral("</font>") },
        { QStringLiteral("1"), QString(QChar(0x0661)) },
        { QStringLiteral("2"), QString(QChar(0x0662)) },
        { QStringLiteral("3"), QString(QChar(0x0663)) },
        { QStringLiteral("4"), QString(QChar(0x0664)) },
        { QStringLiteral("5"), QString(QChar(0x0665)) },
        { QStringLiteral("6"), QString(QChar(0x0666)) },
        { QStringLiteral("7"), QString(QChar(0x0667)) },
        { QStringLiteral("8"), QString(QChar(0x0668)) },
        { QStringLiteral("9"), QString(QChar(0x0669)) },
        { QStringLiteral("0"), QString(QChar(0x0660)) },
        // The ornament: U+06DE, which the shipped ornament font has (its private U+F074 showed as a box).
        { QStringLiteral("<aga>t</aga>"),
            QStringLiteral("<font face=\"AGA Arabesque\">") + QChar(0x06DE) + QStringLiteral("</font>") },
        { QString(QChar(0xFD3E)),
            QStringLiteral("<font face=\"Traditional Arabic\">") + QChar(0xFD3E) + QStringLiteral("</font>") },
        { QString(QChar(0xFD3F)),
            QStringLiteral("<font face=\"Traditional Arabic\">") + QChar(0xFD3F) + QStringLiteral("</font>") },
    } };
    return table;
}
}

// Removes every match of "<[^>]*>", scanning once: a "<" starts a tag only when
// a ">" follows somewhere, exactly as the regular expression matches.
QString removeTags(const QString& text)
{
    const QChar* in = text.constData();
    const int size = text.size();
    // Without any '<' nothing can match, and the input comes back without a copy.
    int open = text.indexOf(QLatin1Char('<'));
    if (open < 0)
        return text;
    QString result;
    result.reserve(size);
    int from = 0;
    while (open >= 0) {
        const int close = text.indexOf(QLatin1Char('>'), open + 1);
        // A '<' with no '>' after it starts no tag, so it and the rest of the text are kept;
        // "a<b>c<d" gives "ac<d".
        if (close < 0)
            break;
        // Copies the text before the tag and then jumps past its '>'.
        result.append(in + from, open - from);
        from = close + 1;
        open = text.indexOf(QLatin1Char('<'), from);
    }
    result.append(in + from, size - from);
    return result;
}

QString formatArabicSpan(const QString& text)
{
    QString result = text;
    for (const Replacement& replacement : arabicReplacements())
        result.replace(replacement.first, replacement.second);

    // The r replacement skips everything between '<' and '>', so the letters of the font names
    // inserted above stay as they are.
    bool inTag = false;
    for (QChar& c : result) {
        if (c == QLatin1Char('<'))
            inTag = true;
        else if (c == QLatin1Char('>'))
            inTag = false;
        else if (!inTag && c == QLatin1Char('r'))
            c = QChar(0xFDFA);
    }
    return result;
}

QString formatRichContent(const QString& text)
{
    QString result = text;
    QRegExp& rx = rtlPassage();
    int position = 0;
    for (;;) {
        // The search resumes one past the last match start, and an empty passage ends the loop.
        // replace rewrites every occurrence of the passage text in result, not only the match.
        const int start = rx.indexIn(result, position);
        if (start < 0)
            break;
        const QString inner = rx.cap(1);
        if (inner.isEmpty())
            break;
        position = start + 1;
        result.replace(inner, formatArabicSpan(inner));
    }
    // Done while paragraphs are still plain <p>, before the <p> replacement below changes that
    // text, so a <br> between two paragraphs adds no empty line.
    result.replace(QLatin1String("</p><br><p>"), QLatin1String("</p><p>"));
    result.replace(QLatin1String("<rtl>"), QLatin1String("<font face='me_quran2' dir='rtl' align='right'>"));
    result.replace(QLatin1String("</rtl>"), QLatin1String("</font>"));
    result.replace(QLatin1String("<p>"),
        QLatin1String("<p style='text-indent: 30px' dir=' ltr' align='justify'><font face='Montserrat'>"));
    // Closes the font opened inside each <p> by the replacement above.
    result.replace(QLatin1String("</p>"), QLatin1String("</font></p>"));
    return result;
}

QString titleToHtml(const QString& text)
{
    QString result = text.toUpper();
    result.replace(lineBreaks(), QStringLiteral("</p><p>"));
    // The leading <p> opens the first paragraph, and each break closes one and opens the next:
    // "a\nb" gives "<p>A</p><p>B".
    return QLatin1String("<p>") + result;
}

QString justifyParagraphs(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("<p>"), QLatin1String("<p style='text-indent: 30px' align='justify'>"));
    return result;
}

QString formatBaabContent(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("<br>"), QLatin1String("</p><p style='text-indent: 30px'>"));
    // Same scheme as titleToHtml, with each paragraph indented.
    return QLatin1String("<p style='text-indent: 30px'>") + result;
}

QString formatTitledText(const QString& title, const QString& body)
{
    QString changed = body;
    changed.replace(lineBreaks(), QStringLiteral("</p><p style='text-indent: 30px'>"));
    // A multi-argument arg fills %1, %2 and %3 in one pass, so a '%' inside the title or body is
    // not read as a placeholder.
    return QStringLiteral("<p><center><b>%1</b></center></p>%2%3")
        .arg(title, QStringLiteral("<p style='text-indent: 30px'>"), changed);
}

QString ltrParagraphs(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("<p>"), QLatin1String("<p style='text-indent: 30px' dir=' ltr' align='justify'>"));
    return result;
}
