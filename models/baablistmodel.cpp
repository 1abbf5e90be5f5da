/*
 * Exposes a list of baabs to QML by role and offers lookups between row, id and order number; an
 * invalid row gives an empty QVariant or 0.
 */
#include "baablistmodel.h"
#include "logmacros.h"
#include "storagelogging.h"

QVariant BaabListModel::data(const QModelIndex& index, int role) const
{
    const Baab* baab = itemAt(index);
    if (!baab)
        return QVariant();
    switch (role) {
    case BaabIdRole:
        return baab->id();
    case ArTitleRole:
        return baab->arTitle();
    case UzTitlePlainRole:
        // Only the Uzbek title goes through shown(); the Arabic title is returned as stored.
        return shown(baab->uzTitlePlain());
    case HadithCountRole:
        return baab->hadithCount();
    case OrderNumberRole:
        return baab->orderNumber();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> BaabListModel::roleNames() const
{
    return {
        { BaabIdRole, "baabId" },
        { ArTitleRole, "arTitle" },
        { UzTitlePlainRole, "uzTitlePlain" },
        { HadithCountRole, "hadithCount" },
        { OrderNumberRole, "orderNumber" },
    };
}

QVariant BaabListModel::getUzTitleValue(int row) const
{
    return data(index(row), UzTitlePlainRole);
}

int BaabListModel::getIndexById(uint id) const
{
    // A negative row means no baab has this id, which getOrderNumberById relies on.
    return indexWhere([id](const Baab& baab) { return baab.id() == id; });
}

uint BaabListModel::getIdByIndex(int index) const
{
    const Baab* baab = itemAt(index);
    // 0 stands for an invalid row, so it cannot be told apart from a baab whose id is 0.
    if (!baab)
        return 0;
    lDebug(dbManagerLog) << "index: " << index << " baabid: " << baab->id();
    return baab->id();
}

uint BaabListModel::getOrderNumberById(uint id) const
{
    const int row = getIndexById(id);
    // An unknown id gives 0, the same value as a baab numbered 0.
    return row < 0 ? 0 : items().at(row)->orderNumber();
}

uint BaabListModel::getOrderNumberByIndex(int index) const
{
    const Baab* baab = itemAt(index);
    return baab ? baab->orderNumber() : 0;
}
