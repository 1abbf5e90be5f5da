// The reader's notes and marks: every change is kept in the sync store at
// once and queued for the account (Sync says when it goes); the open book's
// rows and bookmark list show them.
#include "applogging.h"
#include "bookmarkqml.h"
#include "logmacros.h"
#include "manager.h"

#include <QSet>

#include <algorithm>

namespace {
// Logged at critical level by both bookmark entry points whenever they are called with no open
// book.
const char bookNotLoaded[]
    = "Error in getting boookmarks. Book is not loaded yet"; // kept as written: logs and tests match this text
}

// ---------------------------------------------------------- bookmarks ---

void Manager::updateBookmark(uint hadithId, bool isAdd)
{
    // With no open book (id 0) there is nothing to attach the mark to, so the call only logs and
    // leaves the store as it was.
    if (m_currentBookId == 0) {
        lCritical(managerLog) << bookNotLoaded;
        return;
    }
    // The store keeps the mark under the signed-in user's id, the open book and the hadith; a user
    // id of 0 is passed through as it comes.
    m_syncStore->setBookmark(m_sync.signedInUserId(), m_currentBookId, hadithId, isAdd);
    // The mark is already stored, so Sync only learns that a change waits to be sent; refreshMarks
    // then shows it on the rows and the list.
    m_sync.changed();
    refreshMarks();
}

void Manager::updateBookMarkList()
{
    if (m_currentBookId == 0) {
        lCritical(managerLog) << bookNotLoaded;
        return;
    }
    QSet<quint32> bookmarked;
    // The stored list is one comma-separated string: "12,7," gives {12, 7}, and SkipEmptyParts
    // keeps an empty string from becoming a stray id 0 through toUInt.
    for (const QString& id : m_dbManager.getBookmarkList(m_currentBookId).split(QLatin1Char(','), Qt::SkipEmptyParts))
        bookmarked.insert(id.toUInt());
    showBookmarkList(bookmarked, m_syncStore->notesOfBook(m_currentBookId));
}

// Lists the union of both sets in ascending id order: bookmarked {9, 3} with a note on 5 asks the
// book for "3,5,9", and hadith 5 is shown with its note but unbookmarked.
void Manager::showBookmarkList(const QSet<quint32>& bookmarked, const QHash<quint32, QString>& notes)
{
    m_bookmarkModel.clear();
    // Bookmarked hadiths and those with a note, in the book's order.
    QSet<quint32> listed = bookmarked;
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        listed.insert(it.key());
    QList<quint32> sorted = listed.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList ids;
    for (const quint32 id : qAsConst(sorted))
        ids << QString::number(id);
    QList<Bookmark*> list = m_dbBookManager.getBookmarkList(ids.join(QLatin1Char(',')));
    for (Bookmark* bookmark : qAsConst(list)) {
        bookmark->setIsBookmarked(bookmarked.contains(bookmark->hadithId()));
        // A hadith without a note gets an empty QString from value(), so a stale note never stays
        // on a row.
        bookmark->setNote(notes.value(bookmark->hadithId()));
    }
    m_bookmarkModel.setItems(list);
}

BookmarkQML* Manager::getBookmark(uint baabId, uint hadithId)
{
    // A non-zero hadith id wins; with hadithId 0 the baab's bookmark info is looked up instead,
    // and each call makes a new object.
    const Bookmark bookmark = hadithId != 0 ? m_dbBookManager.getBookmarkInfoByHadith(hadithId)
                                            : m_dbBookManager.getBookmarkInfoByBaab(baabId);
    return new BookmarkQML(bookmark);
}

// ----------------------------------------------------------------- notes ---

QList<Hadith*> Manager::withNotes(QList<Hadith*> hadiths)
{
    // The book's notes are read once for the whole list; hadiths without a note get an empty one.
    const QHash<quint32, QString> notes = m_syncStore->notesOfBook(m_currentBookId);
    for (Hadith* hadith : qAsConst(hadiths))
        hadith->setNote(notes.value(hadith->id()));
    return hadiths;
}

QString Manager::arabicText(uint hadithId)
{
    // Only the first hadith returned is used; all returned objects are deleted after its text is
    // copied out.
    const QList<Hadith*> hadiths = m_dbBookManager.getHadithListByHadith(hadithId);
    QString arabic = hadiths.isEmpty() ? QString() : hadiths.first()->arContent();
    qDeleteAll(hadiths);
    return arabic;
}

QString Manager::getNote(uint hadithId)
{
    return m_currentBookId == 0 ? QString() : m_syncStore->note(m_currentBookId, hadithId);
}

bool Manager::updateNote(uint hadithId, const QString& text)
{
    // Hadith id 0 is refused. When the store rejects the note, nothing is queued and nothing is
    // redrawn.
    if (m_currentBookId == 0 || hadithId == 0)
        return false;
    if (!m_syncStore->setNote(m_sync.signedInUserId(), m_currentBookId, hadithId, text))
        return false;
    m_sync.changed();
    refreshMarks();
    return true;
}

void Manager::refreshMarks()
{
    // The open book's database can be closed while its id is still set; then there are no rows to
    // update.
    if (m_currentBookId == 0 || !m_dbBookManager.isOpen())
        return;
    QSet<quint32> bookmarked;
    for (const QString& id : m_dbManager.getBookmarkList(m_currentBookId).split(QLatin1Char(','), Qt::SkipEmptyParts))
        bookmarked.insert(id.toUInt());
    const QHash<quint32, QString> notes = m_syncStore->notesOfBook(m_currentBookId);
    m_hadithModel.updateMarks(bookmarked, notes);
    showBookmarkList(bookmarked, notes);
    // Rows are updated before the list, and marksChanged goes out only after both hold the new
    // marks.
    emit marksChanged();
}
