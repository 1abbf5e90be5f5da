/*
 * Serves kitaab rows to QML and lets it look kitaabs up by row or by id. Every id lookup goes
 * through indexWhere, a scan from the first row.
 */
#include "kitaablistmodel.h"

QVariant KitaabListModel::data(const QModelIndex& index, int role) const
{
    const Kitaab* kitaab = itemAt(index);
    if (!kitaab)
        return QVariant();
    switch (role) {
    case KitaabIdRole:
        return kitaab->id();
    case ArTitleRole:
        return kitaab->arTitle();
    case UzTitlePlainRole:
        return shown(kitaab->uzTitlePlain());
    case BaabCountRole:
        return kitaab->baabCount();
    case OrderNumberRole:
        return kitaab->orderNumber();
    case CommentRole:
        // The commentary is returned as stored, not passed through shown().
        return kitaab->content();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> KitaabListModel::roleNames() const
{
    return {
        { KitaabIdRole, "kitaabId" },
        { ArTitleRole, "arTitle" },
        { UzTitlePlainRole, "uzTitlePlain" },
        { BaabCountRole, "baabCount" },
        { OrderNumberRole, "orderNumber" },
        { CommentRole, "comment" },
    };
}

QVariant KitaabListModel::get(int row, int role) const
{
    // index() of an out-of-range row is invalid, so itemAt gives null and this returns an empty
    // QVariant.
    return data(index(row), role);
}

uint KitaabListModel::getOrderNumberById(uint id) const
{
    const int row = getIndexById(id);
    // getIndexById returns -1 for an unknown id, so this answers 0 instead of reading past the
    // list.
    return row < 0 ? 0 : items().at(row)->orderNumber();
}

int KitaabListModel::getIndexById(uint id) const
{
    return indexWhere([id](const Kitaab& kitaab) { return kitaab.id() == id; });
}

uint KitaabListModel::firstId() const
{
    return items().isEmpty() ? 0 : items().first()->id();
}
