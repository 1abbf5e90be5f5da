#include "notesexport.h"

#include <QStringList>

QString markdownText(const QString& text)
{
    static const QString special = QStringLiteral("\\`*_{}[]()<>#+-.!|~");
    QString out;
    out.reserve(text.size() + text.size() / 8);
    bool lineStart = true; // only blanks so far on this line
    int leadingDigits = 0; // the line so far is blanks and this many digits
    for (const QChar c : text) {
        // Only where a sign would start markup: everywhere for the inline ones,
        // at a line's start for headings and lists, and after a line's first
        // digits for a numbered list ("155. ...").
        const bool inlineSign = QStringLiteral("\\`*_[]<>|~").contains(c);
        const bool numbered = leadingDigits > 0 && (c == QLatin1Char('.') || c == QLatin1Char(')'));
        if (inlineSign || numbered || (lineStart && special.contains(c)))
            out += QLatin1Char('\\');
        out += c;
        if (c == QLatin1Char('\n')) {
            lineStart = true;
            leadingDigits = 0;
        } else if (lineStart && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            // still at the line's start
        } else if ((lineStart || leadingDigits > 0) && c.isDigit()) {
            lineStart = false;
            ++leadingDigits;
        } else {
            lineStart = false;
            leadingDigits = 0;
        }
    }
    return out;
}

namespace {

QString quoted(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines << (line.trimmed().isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + markdownText(line));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString notesMarkdown(const QString& bookName, const QList<NoteEntry>& entries, const NotesExportWords& words)
{
    QString out = QStringLiteral("# ") + markdownText(bookName.simplified()) + QStringLiteral("\n\n");
    if (entries.isEmpty())
        return out + markdownText(words.nothing) + QLatin1Char('\n');
    for (const NoteEntry& entry : entries) {
        out += QStringLiteral("## ") + markdownText(entry.address.simplified()) + QLatin1Char('\n');
        if (!entry.kitaabName.trimmed().isEmpty())
            out += QLatin1Char('\n') + QLatin1Char('*') + markdownText(entry.kitaabName.simplified()) + QLatin1Char('*')
                + QLatin1Char('\n');
        if (entry.bookmarked)
            out += QLatin1Char('\n') + markdownText(words.bookmarkedMark) + QLatin1Char('\n');
        if (!entry.arabic.trimmed().isEmpty())
            out += QLatin1Char('\n') + markdownText(entry.arabic.trimmed()) + QLatin1Char('\n');
        out += QLatin1Char('\n') + markdownText(entry.hadith.trimmed()) + QLatin1Char('\n');
        if (!entry.note.trimmed().isEmpty()) {
            out += QStringLiteral("\n**") + markdownText(words.noteHeading) + QStringLiteral(":**\n\n")
                + quoted(entry.note.trimmed()) + QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out;
}
