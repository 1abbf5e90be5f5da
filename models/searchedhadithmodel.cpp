#include "searchedhadithmodel.h"

QVariant SearchedHadithModel::data(const QModelIndex& index, int role) const
{
    const SearchedHadith* hit = itemAt(index);
    if (!hit)
        return QVariant();
    switch (role) {
    case HadithIdRole:
        return hit->hadithId();
    case HadithNameRole:
        return shown(hit->hadithName());
    case BaabIdRole:
        return hit->baabId();
    case BaabNameRole:
        return shown(hit->baabName());
    case BaabOrderRole:
        return hit->baabOrder();
    case KitaabIdRole:
        return hit->kitaabId();
    case KitaabNameRole:
        return shown(hit->kitaabName());
    case KitaabOrderRole:
        return hit->kitaabOrder();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> SearchedHadithModel::roleNames() const
{
    return {
        { HadithIdRole, "hadithId" },
        { HadithNameRole, "hadithName" },
        { BaabIdRole, "baabId" },
        { BaabNameRole, "baabName" },
        { BaabOrderRole, "baabOrder" },
        { KitaabIdRole, "kitaabId" },
        { KitaabNameRole, "kitaabName" },
        { KitaabOrderRole, "kitaabOrder" },
    };
}

void SearchedHadithModel::appendItems(const QList<SearchedHadith*>& items)
{
    for (SearchedHadith* item : items)
        addItem(item);
}

QVariant SearchedHadithModel::get(int row, int role) const
{
    return data(index(row), role);
}

int SearchedHadithModel::getIndexById(uint id) const
{
    return indexWhere([id](const SearchedHadith& hit) { return hit.hadithId() == id; });
}
