// The small titled lists: the book's appendices ("appendixListModel") and
// introductions ("bookMuqaddimaListModel"), and the general introduction's
// articles ("introItemListModel"). Titles come in the reader's alphabet.
#pragma once

#include "bookitems.h"
#include "owninglistmodel.h"

// One template serves the three lists: each item needs id() and title(), and only the QML name of
// the id role differs between subclasses.
template <typename Item> class TitledListModel : public OwningListModel<Item>
{
public:
    enum Roles {
        IdRole = Qt::UserRole + 1, ///< the entry's id
        TitleRole, ///< title, in the reader's alphabet
    };

    TitledListModel(const QByteArray& idRoleName, QObject* parent)
        : OwningListModel<Item>(parent)
        , m_idRoleName(idRoleName)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // this-> is needed because itemAt and shown live in a dependent base class, which
        // unqualified lookup in a template does not search.
        const Item* item = this->itemAt(index);
        if (!item)
            return QVariant();
        if (role == IdRole)
            return item->id();
        if (role == TitleRole)
            return this->shown(item->title());
        return QVariant();
    }

    // The id role's name comes from the constructor, so in IntroItemListModel QML reads item ids
    // under "orderNumber".
    QHash<int, QByteArray> roleNames() const override { return { { IdRole, m_idRoleName }, { TitleRole, "title" } }; }

private:
    QByteArray m_idRoleName;
};

class AppendixListModel : public TitledListModel<Appendix>
{
    Q_OBJECT
public:
    // Q_OBJECT sits on these subclasses because moc does not handle a class template carrying it.
    explicit AppendixListModel(QObject* parent = nullptr)
        : TitledListModel("appendixId", parent)
    {
    }
};

class BookMuqaddimaListModel : public TitledListModel<BookMuqaddima>
{
    Q_OBJECT
public:
    explicit BookMuqaddimaListModel(QObject* parent = nullptr)
        : TitledListModel("muqaddimaId", parent)
    {
    }
};

class IntroItemListModel : public TitledListModel<IntroItem>
{
    Q_OBJECT
public:
    explicit IntroItemListModel(QObject* parent = nullptr)
        : TitledListModel("orderNumber", parent)
    {
    }
};
