// The hits of a full-text search, one page of ten appended at a time
// ("searchedHadithModel").
#pragma once

#include "bookitems.h"
#include "owninglistmodel.h"
#include "searchhitroles.h"

class SearchedHadithModel : public OwningListModel<SearchedHadith>, public SearchHitRoles
{
    Q_OBJECT
public:
    using OwningListModel::OwningListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Adds a page after the rows already shown; takes ownership.
    void appendItems(const QList<SearchedHadith*>& items);

    Q_INVOKABLE QVariant get(int row, int role = HadithNameRole) const;
    Q_INVOKABLE int getIndexById(uint id) const;
};
