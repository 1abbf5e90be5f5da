// The publisher's news ("newsListModel"); titles are shown as stored.
#pragma once

#include "newsitem.h"
#include "owninglistmodel.h"

class NewsListModel : public OwningListModel<NewsItem>
{
    Q_OBJECT
public:
    enum Roles {
        NewsIdRole = Qt::UserRole + 1, ///< id, unsigned
        TitleRole, ///< title as stored (not converted)
        AddOnRole, ///< publication date, "dd.MM.yyyy" in local time
        ExpireOnRole, ///< expiry date, "dd.MM.yyyy" in local time
    };

    using OwningListModel::OwningListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The server counts hours since 1970-01-01 00:00 UTC.
    static QString formatHours(quint64 hoursSinceEpoch);
};
