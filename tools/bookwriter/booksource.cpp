#include "booksource.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {
QString text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

bool readId(const QJsonObject& o, const char* key, quint32& id, QString& error, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > 4294967295.0 || d != double(quint32(d))) {
        error = QCoreApplication::translate("BookSource", "%1: \"%2\" must be a whole number from 0 to 4294967295")
                    .arg(where, QLatin1String(key));
        return false;
    }
    id = quint32(d);
    return true;
}

// Reads "id" and "number" of a kitaab, baab or hadith; an id may appear only once per kind.
bool readNumbered(const QJsonObject& o, const QString& where, const char* kind, QSet<quint32>& seen, quint32& id,
    quint32& number, QString& error)
{
    if (!readId(o, "id", id, error, where) || !readId(o, "number", number, error, where))
        return false;
    if (seen.contains(id)) {
        error = QCoreApplication::translate("BookSource", "%1: %2 id %3 appears twice")
                    .arg(where, QLatin1String(kind))
                    .arg(id);
        return false;
    }
    seen.insert(id);
    return true;
}

QJsonArray titled(const QList<BookSource::Titled>& items)
{
    QJsonArray array;
    for (const auto& item : items)
        array.append(QJsonObject { { QStringLiteral("id"), double(item.id) }, { QStringLiteral("title"), item.title },
            { QStringLiteral("content"), item.content } });
    return array;
}

bool readTitled(const QJsonValue& value, QList<BookSource::Titled>& out, QString& error, const QString& what)
{
    if (!value.isArray() && !value.isUndefined()) {
        error = QCoreApplication::translate("BookSource", "\"%1\" must be a list").arg(what);
        return false;
    }
    int i = 0;
    for (const QJsonValue& v : value.toArray()) {
        const QJsonObject o = v.toObject();
        BookSource::Titled item;
        if (!readId(o, "id", item.id, error, QStringLiteral("%1[%2]").arg(what).arg(i++)))
            return false;
        item.title = text(o, "title");
        item.content = text(o, "content");
        out.append(item);
    }
    return true;
}
}

bool parseBookSource(const QByteArray& json, BookSource& book, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        error = QCoreApplication::translate("BookSource", "not valid JSON at offset %1: %2")
                    .arg(parseError.offset)
                    .arg(parseError.errorString());
        return false;
    }
    if (!document.isObject() || !document.object().value(QStringLiteral("kitaabs")).isArray()) {
        error = QCoreApplication::translate("BookSource", "the book must be an object with a list \"kitaabs\"");
        return false;
    }
    const QJsonObject root = document.object();
    book = BookSource();
    QSet<quint32> kitaabIds, baabIds, hadithIds;
    int k = 0;
    for (const QJsonValue& kv : root.value(QStringLiteral("kitaabs")).toArray()) {
        const QJsonObject ko = kv.toObject();
        const QString where = QStringLiteral("kitaabs[%1]").arg(k++);
        BookSource::Kitaab kitaab;
        if (!readNumbered(ko, where, "kitaab", kitaabIds, kitaab.id, kitaab.number, error))
            return false;
        kitaab.uzTitle = text(ko, "uz_title");
        kitaab.uzTitlePlain = text(ko, "uz_title_plain");
        kitaab.arTitle = text(ko, "ar_title");
        kitaab.content = text(ko, "content");
        int b = 0;
        for (const QJsonValue& bv : ko.value(QStringLiteral("baabs")).toArray()) {
            const QJsonObject bo = bv.toObject();
            const QString bwhere = QStringLiteral("%1.baabs[%2]").arg(where).arg(b++);
            BookSource::Baab baab;
            if (!readNumbered(bo, bwhere, "baab", baabIds, baab.id, baab.number, error))
                return false;
            baab.uzTitle = text(bo, "uz_title");
            baab.uzTitlePlain = text(bo, "uz_title_plain");
            baab.arTitle = text(bo, "ar_title");
            baab.content = text(bo, "content");
            int h = 0;
            for (const QJsonValue& hv : bo.value(QStringLiteral("hadiths")).toArray()) {
                const QJsonObject ho = hv.toObject();
                const QString hwhere = QStringLiteral("%1.hadiths[%2]").arg(bwhere).arg(h++);
                BookSource::Hadith hadith;
                if (!readNumbered(ho, hwhere, "hadith", hadithIds, hadith.id, hadith.number, error))
                    return false;
                hadith.uzContent = text(ho, "uz");
                hadith.arContent = text(ho, "ar");
                baab.hadiths.append(hadith);
            }
            kitaab.baabs.append(baab);
        }
        book.kitaabs.append(kitaab);
    }
    if (!readTitled(root.value(QStringLiteral("appendices")), book.appendices, error, QStringLiteral("appendices")))
        return false;
    const QJsonValue intro = root.value(QStringLiteral("introductions"));
    book.hasIntroductions = !intro.isUndefined();
    return readTitled(intro, book.introductions, error, QStringLiteral("introductions"));
}

QByteArray bookSourceToJson(const BookSource& book)
{
    QJsonArray kitaabs;
    for (const auto& kitaab : book.kitaabs) {
        QJsonArray baabs;
        for (const auto& baab : kitaab.baabs) {
            QJsonArray hadiths;
            for (const auto& hadith : baab.hadiths)
                hadiths.append(QJsonObject { { QStringLiteral("id"), double(hadith.id) },
                    { QStringLiteral("number"), double(hadith.number) }, { QStringLiteral("uz"), hadith.uzContent },
                    { QStringLiteral("ar"), hadith.arContent } });
            baabs.append(QJsonObject { { QStringLiteral("id"), double(baab.id) },
                { QStringLiteral("number"), double(baab.number) }, { QStringLiteral("uz_title"), baab.uzTitle },
                { QStringLiteral("uz_title_plain"), baab.uzTitlePlain }, { QStringLiteral("ar_title"), baab.arTitle },
                { QStringLiteral("content"), baab.content }, { QStringLiteral("hadiths"), hadiths } });
        }
        kitaabs.append(QJsonObject { { QStringLiteral("id"), double(kitaab.id) },
            { QStringLiteral("number"), double(kitaab.number) }, { QStringLiteral("uz_title"), kitaab.uzTitle },
            { QStringLiteral("uz_title_plain"), kitaab.uzTitlePlain }, { QStringLiteral("ar_title"), kitaab.arTitle },
            { QStringLiteral("content"), kitaab.content }, { QStringLiteral("baabs"), baabs } });
    }
    QJsonObject root { { QStringLiteral("kitaabs"), kitaabs },
        { QStringLiteral("appendices"), titled(book.appendices) } };
    if (book.hasIntroductions)
        root.insert(QStringLiteral("introductions"), titled(book.introductions));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool parseIntroArticles(const QByteArray& json, QList<BookSource::Titled>& articles, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        error = QCoreApplication::translate("BookSource", "not valid JSON at offset %1: %2")
                    .arg(parseError.offset)
                    .arg(parseError.errorString());
        return false;
    }
    if (!document.isArray()) {
        error = QCoreApplication::translate("BookSource", "the articles must be a list of {id, title, content}");
        return false;
    }
    QList<BookSource::Titled> read;
    if (!readTitled(document.array(), read, error, QStringLiteral("articles")))
        return false;
    QSet<quint32> ids;
    for (int i = 0; i < read.size(); ++i) {
        if (ids.contains(read.at(i).id)) {
            error = QCoreApplication::translate("BookSource", "articles[%1]: id %2 appears twice")
                        .arg(i)
                        .arg(read.at(i).id);
            return false;
        }
        ids.insert(read.at(i).id);
    }
    articles = read;
    return true;
}
