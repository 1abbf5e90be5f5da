// The kitaabs of the open book ("chapterModel").
#pragma once

#include "bookitems.h"
#include "owninglistmodel.h"

class KitaabListModel : public OwningListModel<Kitaab>
{
    Q_OBJECT
public:
    enum Roles {
        KitaabIdRole = Qt::UserRole + 1, ///< id, unsigned
        ArTitleRole = Qt::UserRole + 3, ///< formatted Arabic title
        UzTitlePlainRole, ///< plain Uzbek title, in the reader's alphabet
        BaabCountRole, ///< number of baabs, unsigned
        OrderNumberRole, ///< number shown to the reader
        CommentRole, ///< formatted commentary, not converted
    };

    using OwningListModel::OwningListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QVariant get(int row, int role = UzTitlePlainRole) const;
    Q_INVOKABLE uint getOrderNumberById(uint id) const;
    Q_INVOKABLE int getIndexById(uint id) const;
    // The first kitaab's id, 0 for an empty list.
    uint firstId() const;
};
