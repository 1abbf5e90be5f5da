// Reads the general introduction "muqaddima.db" (in the books folder, keyed
// with the application key): the article list, optionally filtered, and one
// article with the searched word highlighted. Opens lazily.
#pragma once

#include "bookitems.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <utility>

class QSqlQuery;

class DbIntroManager : public QObject
{
    Q_OBJECT
public:
    explicit DbIntroManager(QObject* parent = nullptr);
    ~DbIntroManager() override;

    bool openDb(QSqlDatabase& connection, const QString& fileName);
    // All articles for an empty keyword, else those whose text contains it.
    QList<IntroItem*> getIntroItemList(const QString& keyword);
    // The article as rich text, with the keyword highlighted outside tags.
    QString getIntroItem(quint32 id, const QString& keyword);
    // Wraps every occurrence of keyword that stands outside a tag (pure).
    static QString highlightOutsideTags(const QString& html, const QString& keyword);
    // The keyword escaped for "LIKE ... ESCAPE '\\'", so it matches literally.
    static QString likeLiteral(QString keyword);

    bool execQuerySync(QSqlRecord& record, const QString& sql);
    bool execQuerySync(QList<QSqlRecord>& records, const QString& sql);
    std::pair<bool, bool> tableExists(const QString& name);

private:
    void ensureOpen();
    void checkError(bool ok, const QString& functionSignature, const QSqlQuery& query) const;

    QSqlDatabase m_db;
    QMutex m_mutex;
};
