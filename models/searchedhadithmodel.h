// The hits of a full-text search, one page of ten appended at a time
// ("searchedHadithModel").
#pragma once

#include "bookitems.h"
#include "owninglistmodel.h"

class SearchedHadithModel : public OwningListModel<SearchedHadith>
{
    Q_OBJECT
public:
    enum Roles {
        HadithIdRole = Qt::UserRole + 1, ///< hadith id, unsigned
        HadithNameRole, ///< snippet with <b> around the matched words, in the reader's alphabet
        BaabIdRole, ///< baab id, unsigned
        BaabNameRole, ///< baab title, in the reader's alphabet
        BaabOrderRole, ///< baab number
        KitaabIdRole, ///< kitaab id, unsigned
        KitaabNameRole, ///< kitaab title, in the reader's alphabet
        KitaabOrderRole, ///< kitaab number
    };

    using OwningListModel::OwningListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Adds a page after the rows already shown; takes ownership.
    void appendItems(const QList<SearchedHadith*>& items);

    Q_INVOKABLE QVariant get(int row, int role = HadithNameRole) const;
    Q_INVOKABLE int getIndexById(uint id) const;
};
