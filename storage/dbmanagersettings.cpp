// The settings of the application database ("settings", one key per row): text size, the
// reading place, alphabet, palette, search scope and the account's city; the rest of
// DbManager is in dbmanager.cpp.
#include "dbmanager.h"

#include <QSqlQuery>

namespace {
// Every statement in this file is looked up in this stored document, by the id each call passes.
const char settingsDoc[] = "settings";
}

// Runs a select without parameters and keeps the "value" column of its first row. When the
// statement fails or returns no row, the QVariant stays invalid, so the callers' toInt and toUInt
// give 0 and toString gives an empty string.
QVariant DbManager::readSetting(const Statement& statement)
{
    QVariant value;
    run(statement, {}, [&](QSqlQuery& query) {
        // Only the first row counts; any further rows are ignored.
        if (query.next())
            value = query.value(QStringLiteral("value"));
    });
    return value;
}

int DbManager::getDefaultTextSize()
{
    // Gives zero when no size is stored or the read fails, and the caller cannot tell that from a
    // stored 0.
    return readSetting({ settingsDoc, "selectDefaultSize", false, "int DbManager::getDefaultTextSize()" }).toInt();
}

bool DbManager::updateDefaultTextSize(int textSize)
{
    // Each setter binds its one value to ":value" and returns whether run succeeded.
    return run({ settingsDoc, "updateDefaultSize", false, "bool DbManager::updateDefaultTextSize(int)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":value"), textSize); });
}

uint DbManager::getLastHadith()
{
    return readSetting({ settingsDoc, "selectLastHadith", false, "uint DbManager::getLastHadith()" }).toUInt();
}

bool DbManager::updateLastHadith(uint hadithId)
{
    return run({ settingsDoc, "updateLastHadith", false, "bool DbManager::updateLastHadith(uint)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":value"), hadithId); });
}

uint DbManager::getLastBaab()
{
    return readSetting({ settingsDoc, "selectLastBaab", false, "uint DbManager::getLastBaab()" }).toUInt();
}

bool DbManager::updateLastBaab(uint baabId)
{
    return run({ settingsDoc, "updateLastBaab", false, "bool DbManager::updateLastBaab(uint)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":value"), baabId); });
}

uint DbManager::getLastBookDb()
{
    return readSetting({ settingsDoc, "selectLastBookDb", false, "uint DbManager::getLastBookDb()" }).toUInt();
}

bool DbManager::updateLastBookDb(uint bookId)
{
    return run({ settingsDoc, "updateLastBookDb", false, "bool DbManager::updateLastBookDb(uint)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":value"), bookId); });
}

uint DbManager::getDefaultLang()
{
    return readSetting({ settingsDoc, "selectDefaultLang", false, "uint DbManager::getDefaultLang()" }).toUInt();
}

bool DbManager::updateDefaultLang(uint language)
{
    return run({ settingsDoc, "updateDefaultLang", false, "bool DbManager::updateDefaultLang(uint)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":value"), language); });
}

QString DbManager::getColourTheme()
{
    return readSetting({ settingsDoc, "selectColourTheme", false, "QString DbManager::getColourTheme()" }).toString();
}

bool DbManager::updateColourTheme(const QString& theme)
{
    return run({ settingsDoc, "updateColourTheme", false, "bool DbManager::updateColourTheme(const QString&)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":value"), theme); });
}

QString DbManager::getProfileCity(const QString& login)
{
    // "<login>\n<city>": a city stored for another account is not this one's.
    const QString value
        = readSetting({ settingsDoc, "selectProfileCity", false, "QString DbManager::getProfileCity(const QString&)" })
              .toString();
    // Only the first newline separates login from city, so a city that holds a newline comes back
    // whole.
    const int split = value.indexOf(QLatin1Char('\n'));
    // The test split > 0 rejects both a value with no newline (-1) and one with an empty login.
    // For example, "user1\nSamarkand" with login "user1" gives split 5 and returns "Samarkand",
    // while login "user2" gets an empty string.
    return split > 0 && value.left(split) == login ? value.mid(split + 1) : QString();
}

bool DbManager::updateProfileCity(const QString& login, const QString& city)
{
    return run({ settingsDoc, "updateProfileCity", false,
                   "bool DbManager::updateProfileCity(const QString&, const QString&)" },
        [&](QSqlQuery& query) {
            // Stores the login in front of the city so that getProfileCity can tell whose city it
            // is.
            query.bindValue(QStringLiteral(":value"), QString(login + QLatin1Char('\n') + city));
        });
}

int DbManager::getSearchScope()
{
    return readSetting({ settingsDoc, "selectSearchScope", false, "int DbManager::getSearchScope()" }).toInt();
}

bool DbManager::updateSearchScope(int scope)
{
    return run({ settingsDoc, "updateSearchScope", false, "bool DbManager::updateSearchScope(int)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":value"), scope); });
}

bool DbManager::clearSettings()
{
    // This is the only call in this file that sets the statement's transaction flag, and it binds
    // nothing.
    return run({ settingsDoc, "clearSettings", true, "bool DbManager::clearSettings()" }, {});
}
