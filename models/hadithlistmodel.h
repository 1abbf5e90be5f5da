// The hadiths of the chosen baab ("hadithModel").
#pragma once

#include "hadith.h"
#include "owninglistmodel.h"

class HadithListModel : public OwningListModel<Hadith>
{
    Q_OBJECT
public:
    enum Roles {
        HadithIdRole = Qt::UserRole + 1, ///< id, unsigned
        UzContentRole, ///< Uzbek text without "<br>", in the reader's alphabet
        ArContentRole, ///< formatted Arabic text
        IsBookmarkedRole, ///< bookmarked when the list was loaded
        OrderNumberRole, ///< number shown to the reader
        NoteRole, ///< the reader's note, as written; empty when none
    };

    using OwningListModel::OwningListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Unlike the other models this answers 0 for an unknown id: the views scroll to the top.
    Q_INVOKABLE int getIndexById(uint id) const;
    Q_INVOKABLE uint getIdByIindex(int index) const;
    Q_INVOKABLE uint getOrderNumberById(uint id) const;

    // Bookmarks and notes changed elsewhere (a sync, a note edited): the rows
    // keep their place and only these roles are read again.
    void updateMarks(const QSet<quint32>& bookmarked, const QHash<quint32, QString>& notes);
};
