#include "openstorage.h"

#include "postgresstorage.h"
#include "sqlitestorage.h"

std::unique_ptr<Storage> openStorage(const DataDir& dir, const std::string& databaseUrl, std::string& error)
{
    if (databaseUrl.empty())
        return SqliteStorage::open(dir.database(), error);
    if (databaseUrl.rfind("postgresql://", 0) == 0 || databaseUrl.rfind("postgres://", 0) == 0)
        return PostgresStorage::open(databaseUrl, error);
    error = "unsupported database address: " + databaseUrl;
    return nullptr;
}
