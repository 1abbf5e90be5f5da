// The list-model pattern shared by every model of the program: an ordered list
// of heap items that the model owns, roles from Qt::UserRole + 1, and row
// changes always announced through the begin/end notifications.
#pragma once

#include "uilanguage.h"
#include "uzcyr2lat.h"

#include <QAbstractListModel>
#include <QList>

template <typename Item> class OwningListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    ~OwningListModel() override { qDeleteAll(m_items); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_items.size();
    }

    void clear()
    {
        if (!m_items.isEmpty())
            removeRows(0, m_items.size());
    }

    // Replaces the rows; the model takes ownership of every item.
    void setItems(const QList<Item*>& items)
    {
        clear();
        for (Item* item : items)
            addItem(item);
    }

    void addItem(Item* item)
    {
        const int row = m_items.size();
        beginInsertRows(QModelIndex(), row, row);
        m_items.append(item);
        endInsertRows();
        emit dataChanged(index(row), index(row), {});
    }

    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override
    {
        if (parent.isValid() || count <= 0 || row < 0 || row + count > m_items.size())
            return false;
        beginRemoveRows(QModelIndex(), row, row + count - 1);
        for (int i = 0; i < count; ++i)
            delete m_items.takeAt(row);
        endRemoveRows();
        return true;
    }

    const QList<Item*>& items() const { return m_items; }

    // The reader's alphabet changed: bound views read every row again.
    void refreshTexts()
    {
        if (!m_items.isEmpty())
            emit dataChanged(index(0), index(m_items.size() - 1), {});
    }

protected:
    // The item of a valid index of this model, else null.
    const Item* itemAt(const QModelIndex& index) const
    {
        if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= m_items.size())
            return nullptr;
        return m_items.at(index.row());
    }
    const Item* itemAt(int row) const { return row >= 0 && row < m_items.size() ? m_items.at(row) : nullptr; }

    // Stored Uzbek text in the reader's alphabet.
    QString shown(const QString& cyrillic) const
    {
        return UiLanguage::isLatin() ? m_cyr2lat.transliterate(cyrillic) : cyrillic;
    }

    template <typename Predicate> int indexWhere(Predicate predicate) const
    {
        for (int row = 0; row < m_items.size(); ++row) {
            if (predicate(*m_items.at(row)))
                return row;
        }
        return -1;
    }

private:
    QList<Item*> m_items;
    UzCyr2Lat m_cyr2lat;
};
