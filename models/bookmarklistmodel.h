// The bookmarks of the open book, ordered by kitaab and baab ("bookmarkModel").
#pragma once

#include "bookitems.h"
#include "owninglistmodel.h"

class BookmarkListModel : public OwningListModel<Bookmark>
{
    Q_OBJECT
public:
    enum Roles {
        KitaabIdRole = Qt::UserRole + 1, ///< kitaab id, unsigned
        KitaabNameRole, ///< kitaab title, in the reader's alphabet
        BaabIdRole, ///< baab id, unsigned
        HadithIdRole, ///< hadith id, unsigned
        HadithRole, ///< the hadith's Uzbek text with its markup, in the reader's alphabet
        KitaabOrderNumberRole, ///< kitaab number
        BaabOrderNumberRole, ///< baab number
        HadithOrderNumberRole, ///< hadith number
        IsBookmarkedRole, ///< bookmarked (a hadith with only a note is listed too)
        NoteRole, ///< the reader's note, as written; empty when none
    };

    using OwningListModel::OwningListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
