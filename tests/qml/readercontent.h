// Puts reading content where the reader finds it: a book database in the books
// folder with its row in the application database, and the intro database
// template in the installation folder. Shared by the window tests and the
// screenshot script's installer.
#pragma once

#include "book.h"
#include "booksource.h"
#include "bookwriter.h"
#include "dbmanager.h"
#include "paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ReaderContent {

inline QByteArray bookKey()
{
    return QByteArray("5A").repeated(32);
}

// Writes "<id>.db" into the books folder and stores the book as bought and
// downloaded, with its key, in the application database.
inline bool installBook(DbManager& db, quint32 id, const QString& name, const BookSource& source, QString& error)
{
    const QString path = booksPath() + QString::number(id) + QStringLiteral(".db");
    if (!writeBookDatabase(path, bookKey(), source, error))
        return false;
    Book book;
    book.setId(id);
    book.setName(name);
    book.setToken(bookKey());
    book.setPurchased(true);
    book.setDownloaded(true);
    if (!db.saveBook(book)) {
        error = QStringLiteral("the book row could not be stored");
        return false;
    }
    return true;
}

// "muqaddima.db" in `folder`, keyed as the program expects.
inline bool writeIntroTemplate(const QString& folder, const QList<BookSource::Titled>& articles, QString& error)
{
    return writeIntroDatabase(
        QDir(folder).filePath(QStringLiteral("muqaddima.db")), QByteArray(appDbKey), articles, error);
}

// The intro articles' readable form: [{ "id", "title", "content" }, ...].
inline QList<BookSource::Titled> parseArticles(const QByteArray& json, QString& error)
{
    QList<BookSource::Titled> articles;
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isArray()) {
        error = parseError.errorString();
        return articles;
    }
    const QJsonArray entries = document.array();
    for (const QJsonValue& value : entries) {
        const QJsonObject object = value.toObject();
        BookSource::Titled article;
        article.id = quint32(object.value(QStringLiteral("id")).toInt());
        article.title = object.value(QStringLiteral("title")).toString();
        article.content = object.value(QStringLiteral("content")).toString();
        articles.append(article);
    }
    return articles;
}

} // namespace ReaderContent
