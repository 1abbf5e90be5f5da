/*
 * Maps each Bookmark's fields onto the bookmark list's roles for QML, passing the kitaab name and
 * hadith text through shown() so they follow the reader's alphabet.
 */
#include "bookmarklistmodel.h"

QVariant BookmarkListModel::data(const QModelIndex& index, int role) const
{
    const Bookmark* bookmark = itemAt(index);
    if (!bookmark)
        return QVariant();
    switch (role) {
    case KitaabIdRole:
        return bookmark->kitaabId();
    case KitaabNameRole:
        return shown(bookmark->kitaabName());
    case BaabIdRole:
        return bookmark->baabId();
    case HadithIdRole:
        return bookmark->hadithId();
    case HadithRole:
        return shown(bookmark->hadith());
    case KitaabOrderNumberRole:
        return bookmark->kitaabOrderNumber();
    case BaabOrderNumberRole:
        return bookmark->baabOrderNumber();
    case HadithOrderNumberRole:
        return bookmark->hadithOrderNumber();
    case IsBookmarkedRole:
        return bookmark->isBookmarked();
    case NoteRole:
        // The note is returned as written, without transliteration, unlike the names and the
        // hadith text.
        return bookmark->note();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> BookmarkListModel::roleNames() const
{
    // These are the names QML delegates read; renaming one breaks every delegate that uses it.
    return {
        { KitaabIdRole, "kitaabId" },
        { KitaabNameRole, "kitaabName" },
        { BaabIdRole, "baabId" },
        { HadithIdRole, "hadithId" },
        { HadithRole, "hadith" },
        { KitaabOrderNumberRole, "kitaabOrderNumber" },
        { BaabOrderNumberRole, "baabOrderNumber" },
        { HadithOrderNumberRole, "hadithOrderNumber" },
        { IsBookmarkedRole, "isBookmarked" },
        { NoteRole, "note" },
    };
}
