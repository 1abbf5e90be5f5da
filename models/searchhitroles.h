// The roles of one search hit, shared by the one-book results and the results
// across all books, so that one delegate shows both.
#pragma once

#include "bookitems.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

struct SearchHitRoles
{
    enum Roles {
        HadithIdRole = Qt::UserRole + 1, ///< hadith id, unsigned
        HadithNameRole, ///< snippet with <b> around the matched words, in the reader's alphabet
        BaabIdRole, ///< baab id, unsigned
        BaabNameRole, ///< baab title, in the reader's alphabet
        BaabOrderRole, ///< baab number
        KitaabIdRole, ///< kitaab id, unsigned
        KitaabNameRole, ///< kitaab title, in the reader's alphabet
        KitaabOrderRole, ///< kitaab number
        FirstFreeRole ///< the first number a model may use for roles of its own
    };

    static QHash<int, QByteArray> hitRoleNames()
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

    // shown(text) puts a stored text into the reader's alphabet.
    template <typename Shown> static QVariant hitData(const SearchedHadith& hit, int role, Shown shown)
    {
        switch (role) {
        case HadithIdRole:
            return hit.hadithId();
        case HadithNameRole:
            return shown(hit.hadithName());
        case BaabIdRole:
            return hit.baabId();
        case BaabNameRole:
            return shown(hit.baabName());
        case BaabOrderRole:
            return hit.baabOrder();
        case KitaabIdRole:
            return hit.kitaabId();
        case KitaabNameRole:
            return shown(hit.kitaabName());
        case KitaabOrderRole:
            return hit.kitaabOrder();
        default:
            return QVariant();
        }
    }
};
