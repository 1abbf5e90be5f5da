// The bookmarks and notes of a book as a Markdown text: one section a hadith,
// its address, its text and the note under it. Free of I/O; the words are the
// caller's (already in the reader's alphabet).
#pragma once

#include <QList>
#include <QString>

struct NoteEntry
{
    // "3-китоб, 2-боб, 15-ҳадис", as the reader reads it.
    QString address;
    QString kitaabName;
    // Plain text, without markup.
    QString hadith;
    QString note;
    bool bookmarked = false;
    // The hadith's Arabic text, plain; written before the translation.
    QString arabic;
};

struct NotesExportWords
{
    QString bookmarkedMark; // "Хатчўп"
    QString noteHeading; // "Изоҳ"
    QString nothing; // said when the book has neither
};

QString notesMarkdown(const QString& bookName, const QList<NoteEntry>& entries, const NotesExportWords& words);

// Text that a Markdown reader shows as written: its signs escaped, no HTML.
QString markdownText(const QString& text);
