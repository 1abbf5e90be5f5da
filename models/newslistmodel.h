// The publisher's news ("newsListModel"); titles come in the reader's alphabet,
// like every other stored Uzbek text.
#pragma once

#include "newsitem.h"
#include "owninglistmodel.h"

class NewsListModel : public OwningListModel<NewsItem>
{
    Q_OBJECT
public:
    enum Roles {
        NewsIdRole = Qt::UserRole + 1, ///< id, unsigned
        TitleRole, ///< title, in the reader's alphabet
        AddOnRole, ///< publication date, "dd.MM.yyyy" in local time
        ExpireOnRole, ///< expiry date, "dd.MM.yyyy" in local time
    };

    using OwningListModel::OwningListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The server counts hours since 1970-01-01 00:00 UTC.
    static QString formatHours(quint64 hoursSinceEpoch);
};
