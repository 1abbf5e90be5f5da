/*
 * Feeds search hits to QML through the shared SearchHitRoles helpers; appendItems adds each page
 * after the rows already there.
 */
#include "searchedhadithmodel.h"

QVariant SearchedHadithModel::data(const QModelIndex& index, int role) const
{
    const SearchedHadith* hit = itemAt(index);
    if (!hit)
        return QVariant();
    // The lambda lends hitData this model's shown(), which is protected and so cannot be called by
    // the static helper directly.
    return hitData(*hit, role, [this](const QString& text) { return shown(text); });
}

QHash<int, QByteArray> SearchedHadithModel::roleNames() const
{
    return hitRoleNames();
}

void SearchedHadithModel::appendItems(const QList<SearchedHadith*>& items)
{
    // Unlike setItems, nothing is cleared first; each item gets its own insert notification.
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
