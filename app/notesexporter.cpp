/*
 * Turns the open book's bookmark list into a Markdown file through notesMarkdown. chooseExportFile
 * shows a save dialog in the documents or home folder, with exportFileName already filled in. The
 * URL it returns goes to exportNotes, which builds one NoteEntry per bookmark, with plain text in
 * the reader's alphabet, and writes the result through QSaveFile. Every exportNotes call ends with
 * one notesExported signal, whether it succeeded or failed.
 */
#include "notesexporter.h"
#include "applogging.h"
#include "bookmarklistmodel.h"
#include "logmacros.h"
#include "notesexport.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocumentFragment>

namespace {

// The model's rich text becomes plain text here, so markup reaches notesMarkdown as ordinary
// characters that it then escapes.
QString plainText(const QString& html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

} // namespace

NotesExporter::NotesExporter(const BookmarkListModel& bookmarks, std::function<QString()> bookName,
    std::function<QString(uint)> arabicOf, QObject* parent)
    : QObject(parent)
    , m_bookmarks(bookmarks)
    , m_bookName(std::move(bookName))
    , m_arabicOf(std::move(arabicOf))
{
}

QString NotesExporter::shown(const QString& cyrillic) const
{
    // Stored texts are Cyrillic, so in Latin mode they are transliterated and the export matches
    // the chosen alphabet.
    return UiLanguage::isLatin() ? m_cyr2lat.transliterate(cyrillic) : cyrillic;
}

QString NotesExporter::exportFileName()
{
    QString name = m_bookName().simplified();
    // Removes characters that common file systems forbid. For example, "Sahih: 1/2" becomes "Sahih
    // 12". A name left empty falls back to ravsal.md.
    name.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
    if (name.isEmpty())
        name = QStringLiteral("ravsal");
    return name + QStringLiteral(".md");
}

bool NotesExporter::exportNotes(const QUrl& file)
{
    const QString bookName = m_bookName();
    // A missing book or a non-local URL fails at once. The signal then carries the URL's display
    // form, because there is no local path.
    if (bookName.isEmpty() || !file.isLocalFile()) {
        emit notesExported(false, file.toDisplayString());
        return false;
    }
    // The bookmark list is what the page shows, notes included.
    QList<NoteEntry> entries;
    for (const Bookmark* bookmark : m_bookmarks.items()) {
        NoteEntry entry;
        entry.address = tr("%1-китоб, %2-боб, %3-ҳадис")
                            .arg(bookmark->kitaabOrderNumber())
                            .arg(bookmark->baabOrderNumber())
                            .arg(bookmark->hadithOrderNumber());
        entry.kitaabName = shown(plainText(bookmark->kitaabName()));
        entry.hadith = shown(plainText(bookmark->hadith()));
        // Only the Uzbek texts are transliterated; the Arabic text is kept as the book has it.
        entry.arabic = plainText(m_arabicOf(bookmark->hadithId()));
        entry.note = bookmark->note();
        entry.bookmarked = bookmark->isBookmarked();
        entries.append(entry);
    }
    const NotesExportWords words { tr("Хатчўп қўйилган"), tr("Изоҳ"), tr("Бу китобда хатчўп ва изоҳ йўқ.") };
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier export untouched.
    QSaveFile out(file.toLocalFile());
    if (!out.open(QIODevice::WriteOnly)) {
        lWarning(managerLog) << "export: cannot write" << file.toLocalFile() << out.errorString();
        emit notesExported(false, file.toLocalFile());
        return false;
    }
    out.write(notesMarkdown(bookName, entries, words).toUtf8());
    // The commit result is both the signal's flag and the return value.
    const bool written = out.commit();
    if (!written)
        lWarning(managerLog) << "export: not written" << file.toLocalFile() << out.errorString();
    emit notesExported(written, file.toLocalFile());
    return written;
}

QUrl NotesExporter::chooseExportFile()
{
    // The documents folder, or the home folder where there is none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // Qt's own dialog, in the reader's words: Qt ships no Uzbek for it.
    QFileDialog dialog(nullptr, tr("Хатчўплар ва изоҳларни сақлаш"), folder, tr("Markdown (*.md)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("md"));
    dialog.setLabelText(QFileDialog::LookIn, tr("Жилд:"));
    dialog.setLabelText(QFileDialog::FileName, tr("Файл номи:"));
    dialog.setLabelText(QFileDialog::FileType, tr("Файл тури:"));
    dialog.setLabelText(QFileDialog::Accept, tr("Сақлаш"));
    dialog.setLabelText(QFileDialog::Reject, tr("Бекор қилиш"));
    dialog.selectFile(exportFileName());
    // A cancel or an empty selection gives an empty URL, which exportNotes rejects as not local.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return QUrl();
    return dialog.selectedUrls().constFirst();
}
