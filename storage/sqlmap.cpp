#include "sqlmap.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QMutex>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initSqlMapResources()
{
    Q_INIT_RESOURCE(sqlmaps);
}

void initSqlMaps()
{
    static const bool ready = (initSqlMapResources(), true);
    Q_UNUSED(ready)
}

namespace {
using Statements = QHash<QString, QString>;

// The documents are compiled-in resources and never change, so each one is
// parsed once; a missing or broken document is remembered as empty.
Statements parseDocument(const QString& documentName)
{
    Statements statements;
    QFile file(QStringLiteral(":/resources/xml/%1.%2").arg(documentName, QStringLiteral("xml")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return statements;
    QDomDocument document(documentName);
    if (!document.setContent(&file))
        return statements;
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || !element.hasAttributes())
            continue;
        // Later elements overwrite earlier ones with the same id.
        statements.insert(element.attribute(QStringLiteral("id")), element.text().trimmed());
    }
    return statements;
}
}

QString getSqlQuery(const QString& documentName, const QString& statementId)
{
    static QMutex mutex;
    static QHash<QString, Statements> documents;
    initSqlMaps();

    QMutexLocker lock(&mutex);
    auto it = documents.find(documentName);
    if (it == documents.end())
        it = documents.insert(documentName, parseDocument(documentName));
    return it->value(statementId);
}
