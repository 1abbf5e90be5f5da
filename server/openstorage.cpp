#include "openstorage.h"

#include "sqlitestorage.h"

std::unique_ptr<Storage> openStorage(const DataDir& dir, const std::string& databaseUrl, std::string& error)
{
    if (databaseUrl.empty())
        return SqliteStorage::open(dir.database(), error);
    error = "unsupported database address: " + databaseUrl;
    return nullptr;
}
