// Every SQL statement of the program lives in an XML SQL-map document under
// ":/resources/xml/" and is fetched by document name and statement id.
#pragma once

#include <QString>

// The statement text, trimmed; empty if the document is missing or unparsable
// or holds no such id. When several elements share an id, the last one wins.
QString getSqlQuery(const QString& documentName, const QString& statementId);

// Registers the compiled-in SQL-map resources; getSqlQuery() calls it itself.
void initSqlMaps();
