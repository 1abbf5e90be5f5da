/*
 * Maps sync kinds to the names the server uses and back. It also writes a reading place as
 * "baab:hadith" text and parses that text back with checks.
 */
#include "syncitem.h"

QString syncKindName(SyncKind kind)
{
    switch (kind) {
    case SyncKind::Bookmark:
        return QStringLiteral("bookmark");
    case SyncKind::Note:
        return QStringLiteral("note");
    case SyncKind::Place:
        return QStringLiteral("place");
    }
    // Reached only for a value outside the enum.
    return QStringLiteral("bookmark");
}

std::optional<SyncKind> syncKindFromName(const QString& name)
{
    // Looks the name up through syncKindName so the names live in one place; an unknown or
    // differently cased name gives nullopt.
    for (const SyncKind kind : { SyncKind::Bookmark, SyncKind::Note, SyncKind::Place }) {
        if (name == syncKindName(kind))
            return kind;
    }
    return std::nullopt;
}

QString placeValue(quint32 baabId, quint32 hadithId)
{
    return QStringLiteral("%1:%2").arg(baabId).arg(hadithId);
}

bool readPlaceValue(const QString& value, quint32& baabId, quint32& hadithId)
{
    const QStringList parts = value.split(QLatin1Char(':'));
    // Exactly one colon: "3:0" passes, "3" and "3:0:1" do not.
    if (parts.size() != 2 || value.size() > 40)
        return false;
    bool baabOk = false;
    bool hadithOk = false;
    const uint baab = parts.at(0).toUInt(&baabOk);
    const uint hadith = parts.at(1).toUInt(&hadithOk);
    // Hadith 0 is allowed (a baab's start); baab 0 is not.
    if (!baabOk || !hadithOk || baab == 0)
        return false;
    baabId = baab;
    hadithId = hadith;
    return true;
}
