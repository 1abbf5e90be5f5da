#include "notesexport.h"

#include <QStringList>

QString markdownText(const QString& text)
{
    static const QString special = QStringLiteral("\\`*_{}[]()<>#+-.!|~");
    QString out;
    out.reserve(text.size() + text.size() / 8);
    bool lineStart = true;
    for (const QChar c : text) {
        // Only where a sign would start markup: everywhere for the inline ones,
        // at a line's start for headings, lists and numbered lists.
        const bool inlineSign = QStringLiteral("\\`*_[]<>|~").contains(c);
        if (inlineSign || (lineStart && special.contains(c)))
            out += QLatin1Char('\\');
        out += c;
        lineStart = c == QLatin1Char('\n');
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
        out += QLatin1Char('\n') + markdownText(entry.hadith.trimmed()) + QLatin1Char('\n');
        if (!entry.note.trimmed().isEmpty()) {
            out += QStringLiteral("\n**") + markdownText(words.noteHeading) + QStringLiteral(":**\n\n")
                + quoted(entry.note.trimmed()) + QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out;
}
