// The baabs of the chosen kitaab ("subChapterModel").
#pragma once

#include "bookitems.h"
#include "owninglistmodel.h"

class BaabListModel : public OwningListModel<Baab>
{
    Q_OBJECT
public:
    enum Roles {
        BaabIdRole = Qt::UserRole + 1, ///< id, unsigned
        ArTitleRole, ///< formatted Arabic title
        UzTitlePlainRole, ///< plain Uzbek title, in the reader's alphabet
        HadithCountRole, ///< not stored in books: 0
        OrderNumberRole, ///< number shown to the reader
    };

    using OwningListModel::OwningListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QVariant getUzTitleValue(int row) const;
    Q_INVOKABLE int getIndexById(uint id) const;
    Q_INVOKABLE uint getIdByIndex(int index) const;
    Q_INVOKABLE uint getOrderNumberById(uint id) const;
    Q_INVOKABLE uint getOrderNumberByIndex(int index) const;
};
