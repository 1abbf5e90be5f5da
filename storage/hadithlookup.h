// Finds a hadith of the open book by the number the hadith list shows for it,
// alone or with its kitaab and baab numbers (HadithAddress).
#pragma once

#include "hadithaddress.h"

class DbBookManager;

struct HadithPlace
{
    quint32 hadithId = 0; // 0: no such hadith in the book
    quint32 kitaabOrder = 0;
    quint32 baabOrder = 0;
    bool found() const { return hadithId != 0; }
};

namespace HadithLookup {
// The first hadith (in stored order) at a valid address; not found for an invalid one.
HadithPlace find(DbBookManager& book, const HadithAddress& address);
}
