// Writing the open book's bookmarks and notes to a Markdown file (context
// property "notesExport"): the file name offered, the save dialog and the file.
// What is written is the bookmark list as the page shows it.
#pragma once

#include "uzcyr2lat.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class BookmarkListModel;

class NotesExporter : public QObject
{
    Q_OBJECT
public:
    // bookName: the open book's name in the reader's alphabet, empty when none is open;
    // arabicOf: a hadith's Arabic text as rich text, from the open book.
    NotesExporter(const BookmarkListModel& bookmarks, std::function<QString()> bookName,
        std::function<QString(uint)> arabicOf, QObject* parent = nullptr);

    // Writes the list to file; false when no book is open or the file cannot be written (notesExported tells).
    Q_INVOKABLE bool exportNotes(const QUrl& file);
    // The file name offered for the export: the book's name in the reader's alphabet.
    Q_INVOKABLE QString exportFileName();
    // Asks where to write the export (the system's save dialog); empty when the reader cancels.
    Q_INVOKABLE QUrl chooseExportFile();

signals:
    // An export ended; the path as the reader knows it.
    void notesExported(bool written, const QString& path);

private:
    QString shown(const QString& cyrillic) const;

    const BookmarkListModel& m_bookmarks;
    std::function<QString()> m_bookName;
    std::function<QString(uint)> m_arabicOf;
    UzCyr2Lat m_cyr2lat;
};
