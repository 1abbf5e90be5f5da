/*
 * Turns a parsed address into a statement for the open book and reads the first matching hadith's
 * id with its kitaab and baab order.
 */
#include "hadithlookup.h"

#include "dbbookmanager.h"
#include "sqlmap.h"

#include <QSqlRecord>
#include <QVariant>

HadithPlace HadithLookup::find(DbBookManager& book, const HadithAddress& address)
{
    HadithPlace place;
    // An invalid address or a closed book yields a place with hadithId 0, so found() is false.
    if (!address.isValid() || !book.isOpen())
        return place;
    // The numbers were read digit by digit and bounded, so they go into the
    // statement as they are.
    const QString statement = address.hasPlace()
        ? getSqlQuery(QStringLiteral("hadith_address"), QStringLiteral("findByPlace"))
              .arg(address.hadith)
              .arg(address.kitaab)
              .arg(address.baab)
        : getSqlQuery(QStringLiteral("hadith_address"), QStringLiteral("findByNumber")).arg(address.hadith);
    QSqlRecord record;
    // A failed query also leaves the place empty.
    if (!book.execQuerySync(record, statement))
        return place;
    place.hadithId = record.value(QStringLiteral("hadith_id")).toUInt();
    place.kitaabOrder = record.value(QStringLiteral("kitaab_order")).toUInt();
    place.baabOrder = record.value(QStringLiteral("baab_order")).toUInt();
    return place;
}
