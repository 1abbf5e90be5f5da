/*
 * Serves the hadith list's roles and keeps the bookmark and note state of loaded rows in step with
 * changes made elsewhere. Lookups go by hadith id through indexWhere, a scan from the first row.
 * updateMarks walks every row and emits dataChanged only for rows whose flag or note differ.
 */
#include "hadithlistmodel.h"

#include <QHash>
#include <QSet>

QVariant HadithListModel::data(const QModelIndex& index, int role) const
{
    const Hadith* hadith = itemAt(index);
    if (!hadith)
        return QVariant();
    switch (role) {
    case HadithIdRole:
        return hadith->id();
    case UzContentRole: {
        QString text = hadith->uzContent();
        // Every "<br>" is removed before transliteration, so "a<br>b" becomes "ab"; other tags are
        // left.
        text.remove(QLatin1String("<br>"));
        return shown(text);
    }
    case ArContentRole:
        return hadith->arContent();
    case IsBookmarkedRole:
        return hadith->isBookmarked();
    case OrderNumberRole:
        return hadith->orderNumber();
    case NoteRole:
        return hadith->note();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> HadithListModel::roleNames() const
{
    return {
        { HadithIdRole, "hadithId" },
        { UzContentRole, "uzContent" },
        { ArContentRole, "arContent" },
        { IsBookmarkedRole, "isBookmarked" },
        { OrderNumberRole, "orderNumber" },
        { NoteRole, "note" },
    };
}

int HadithListModel::getIndexById(uint id) const
{
    // indexWhere gives -1 for an unknown id; qMax turns that into 0, so a missing id and the first
    // row look the same to the caller.
    return qMax(0, indexWhere([id](const Hadith& hadith) { return hadith.id() == id; }));
}

uint HadithListModel::getIdByIindex(int index) const
{
    const Hadith* hadith = itemAt(index);
    // A row outside the list gives 0.
    return hadith ? hadith->id() : 0;
}

uint HadithListModel::getOrderNumberById(uint id) const
{
    const int row = indexWhere([id](const Hadith& hadith) { return hadith.id() == id; });
    // An unknown id gives 0 instead of reading past the list.
    return row < 0 ? 0 : items().at(row)->orderNumber();
}

void HadithListModel::updateMarks(const QSet<quint32>& bookmarked, const QHash<quint32, QString>& notes)
{
    for (int row = 0; row < items().size(); ++row) {
        Hadith* hadith = items().at(row);
        const bool mark = bookmarked.contains(hadith->id());
        // A hadith missing from notes gets an empty string, which clears any note it had.
        const QString note = notes.value(hadith->id());
        // Unchanged rows are skipped so views redraw only what moved, e.g. with 50 rows and one
        // new bookmark a single dataChanged is sent.
        if (hadith->isBookmarked() == mark && hadith->note() == note)
            continue;
        hadith->setIsBookmarked(mark);
        hadith->setNote(note);
        emit dataChanged(index(row), index(row), { IsBookmarkedRole, NoteRole });
    }
}
