// Chooses the storage: SQLite in the data folder, or PostgreSQL for "postgresql://…".
#pragma once

#include "datadir.h"
#include "storage.h"

#include <memory>
#include <string>

std::unique_ptr<Storage> openStorage(const DataDir& dir, const std::string& databaseUrl, std::string& error);
