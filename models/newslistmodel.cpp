/*
 * Shows news titles in the reader's alphabet and turns the server's hour counts into local dates.
 */
#include "newslistmodel.h"

#include <QDateTime>

QVariant NewsListModel::data(const QModelIndex& index, int role) const
{
    const NewsItem* news = itemAt(index);
    if (!news)
        return QVariant();
    switch (role) {
    case NewsIdRole:
        return news->id();
    case TitleRole:
        return shown(news->title());
    case AddOnRole:
        return formatHours(news->addOn());
    case ExpireOnRole:
        return formatHours(news->expireOn());
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> NewsListModel::roleNames() const
{
    return {
        { NewsIdRole, "newsId" },
        { TitleRole, "title" },
        { AddOnRole, "addOn" },
        { ExpireOnRole, "expireOn" },
    };
}

QString NewsListModel::formatHours(quint64 hoursSinceEpoch)
{
    // Hours become seconds before QDateTime reads them, e.g. 480000 hours gives 1728000000
    // seconds.
    const qint64 seconds = qint64(hoursSinceEpoch) * 3600;
    // Qt::LocalTime means the same hour count can show a different day in another time zone.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("dd.MM.yyyy"));
}
