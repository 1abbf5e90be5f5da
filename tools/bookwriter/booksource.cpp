/*
 * Reads and writes the JSON source of a book: kitaabs that hold baabs that hold hadiths, then
 * appendices and optional introductions, plus a separate list of intro articles. Raw bytes pass
 * checkRawText first, then QJsonDocument parses them, then the read helpers walk the tree. Each
 * helper reports the first problem with a path such as "kitaabs[2].baabs[0]" and stops the walk.
 * Kitaab, baab and hadith ids must be unique across the whole book, through sets shared by the
 * walk. bookSourceToJson writes the same member names back.
 */
#include "booksource.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("BookSource", text);
}

// The reader keeps ids and numbers as signed 32-bit values (the search index
// rowid, the hit's kitaab and baab numbers): larger ones would read back as 0.
constexpr double maxId = 2147483647.0;

// A text member: absent or null reads as empty; any other type, or a control
// character other than tab, line feed and carriage return, is refused.
bool readText(const QJsonObject& o, const char* key, QString& out, QString& error, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A null member is treated exactly like an absent one.
    if (v.isUndefined() || v.isNull()) {
        out.clear();
        return true;
    }
    if (!v.isString()) {
        error = tr("%1: \"%2\" must be text").arg(where, QLatin1String(key));
        return false;
    }
    out = v.toString();
    for (int i = 0; i < out.size(); ++i) {
        const ushort c = out.at(i).unicode();
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) {
            error = tr("%1: \"%2\" holds the control character U+%3 at character %4")
                        .arg(where, QLatin1String(key))
                        .arg(c, 4, 16, QLatin1Char('0'))
                        .arg(i);
            return false;
        }
    }
    return true;
}

// A list member: absent reads as empty; any other type is refused, and so is
// an element that is not an object.
bool readObjects(const QJsonValue& v, const QString& where, QList<QJsonObject>& out, QString& error)
{
    out.clear();
    // Only an absent member reads as empty; null is not an array and is refused.
    if (v.isUndefined())
        return true;
    if (!v.isArray()) {
        error = tr("%1 must be a list").arg(where);
        return false;
    }
    int i = 0;
    // A const array: iterating a temporary one would copy it (detach) first.
    const QJsonArray elements = v.toArray();
    for (const QJsonValue& element : elements) {
        if (!element.isObject()) {
            error = tr("%1[%2] must be an object").arg(where).arg(i);
            return false;
        }
        out.append(element.toObject());
        ++i;
    }
    return true;
}

bool readId(const QJsonObject& o, const char* key, quint32& id, QString& error, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > maxId || d != double(quint32(d))) {
        error = tr("%1: \"%2\" must be a whole number from 0 to 2147483647").arg(where, QLatin1String(key));
        return false;
    }
    id = quint32(d);
    return true;
}

// Reads "id" and "number" of a kitaab, baab or hadith; an id may appear only once per kind.
bool readNumbered(const QJsonObject& o, const QString& where, const char* kind, QSet<quint32>& seen, quint32& id,
    quint32& number, QString& error)
{
    // Only the id must be unique; the number is not checked against the others.
    if (!readId(o, "id", id, error, where) || !readId(o, "number", number, error, where))
        return false;
    // The set lives for the whole parse, so a baab id reused under another kitaab is refused as
    // well.
    if (seen.contains(id)) {
        error = tr("%1: %2 id %3 appears twice").arg(where, QLatin1String(kind)).arg(id);
        return false;
    }
    seen.insert(id);
    return true;
}

bool readTitles(const QJsonObject& o, const QString& where, QString& uzTitle, QString& uzTitlePlain, QString& arTitle,
    QString& content, QString& error)
{
    // Stops at the first member that fails, leaving the message from readText in error.
    return readText(o, "uz_title", uzTitle, error, where) && readText(o, "uz_title_plain", uzTitlePlain, error, where)
        && readText(o, "ar_title", arTitle, error, where) && readText(o, "content", content, error, where);
}

QJsonArray titled(const QList<BookSource::Titled>& items)
{
    QJsonArray array;
    for (const auto& item : items)
        array.append(QJsonObject { { QStringLiteral("id"), double(item.id) }, { QStringLiteral("title"), item.title },
            { QStringLiteral("content"), item.content } });
    return array;
}

// Appendices, introductions and intro articles: objects {id, title, content}
// with distinct ids (the id is the table's key).
bool readTitled(const QJsonValue& value, QList<BookSource::Titled>& out, QString& error, const QString& what)
{
    QList<QJsonObject> objects;
    if (!readObjects(value, what, objects, error))
        return false;
    QSet<quint32> ids;
    for (int i = 0; i < objects.size(); ++i) {
        // The element's index goes into every message for that element.
        const QString where = QStringLiteral("%1[%2]").arg(what).arg(i);
        BookSource::Titled item;
        if (!readId(objects.at(i), "id", item.id, error, where)
            || !readText(objects.at(i), "title", item.title, error, where)
            || !readText(objects.at(i), "content", item.content, error, where))
            return false;
        // Ids only have to be distinct within this one list.
        if (ids.contains(item.id)) {
            error = tr("%1: id %2 appears twice").arg(where).arg(item.id);
            return false;
        }
        ids.insert(item.id);
        out.append(item);
    }
    return true;
}

// The line and column of a byte offset, for messages about the raw text.
QString lineAndColumn(const QByteArray& json, int offset)
{
    const int line = json.left(offset).count('\n') + 1;
    const int column = offset - (json.lastIndexOf('\n', offset - 1) + 1) + 1;
    return tr("line %1, column %2").arg(line).arg(column);
}

// Qt's JSON reader joins a lone surrogate escape with whatever follows into
// another character, and replaces broken UTF-8 silently: refuse both first.
bool checkRawText(const QByteArray& json, QString& error)
{
    // Decoding replaces invalid sequences, so the re-encoded bytes differ from the input whenever
    // it is not valid UTF-8.
    const QByteArray roundTrip = QString::fromUtf8(json).toUtf8();
    if (roundTrip != json) {
        int offset = 0;
        // The first byte that differs marks where the broken sequence starts.
        while (offset < json.size() && offset < roundTrip.size() && json.at(offset) == roundTrip.at(offset))
            ++offset;
        error = tr("%1: the text is not valid UTF-8").arg(lineAndColumn(json, offset));
        return false;
    }
    const auto hexAt = [&](int at, ushort& unit) {
        bool ok = false;
        // Needs four bytes left. toUShort fails on any non-hex digit, and hexAt then returns
        // false.
        unit = at + 4 <= json.size() ? json.mid(at, 4).toUShort(&ok, 16) : 0;
        return ok;
    };
    for (int i = 0; i + 1 < json.size(); ++i) {
        if (json.at(i) != '\\')
            continue;
        ushort unit = 0;
        if (json.at(i + 1) == 'u' && hexAt(i + 2, unit) && QChar::isSurrogate(unit)) {
            ushort next = 0;
            const bool paired = QChar::isHighSurrogate(unit) && i + 7 < json.size() && json.at(i + 6) == '\\'
                && json.at(i + 7) == 'u' && hexAt(i + 8, next) && QChar::isLowSurrogate(next);
            if (!paired) {
                error = tr("%1: \\u%2 is half of a surrogate pair")
                            .arg(lineAndColumn(json, i))
                            .arg(QString::fromLatin1(json.mid(i + 2, 4)));
                return false;
            }
            // Together with the loop's ++i this skips 12 bytes, the two six-byte escapes.
            i += 11; // both escapes
            continue;
        }
        ++i; // the escaped character, so "\\\\u" is not read as an escape
    }
    return true;
}
}

bool parseBookSource(const QByteArray& json, BookSource& book, QString& error)
{
    if (!checkRawText(json, error))
        return false;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        error = tr("not valid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
        return false;
    }
    // An object without a kitaabs list is refused here, even though readObjects would read an
    // absent list as empty.
    if (!document.isObject() || !document.object().value(QStringLiteral("kitaabs")).isArray()) {
        error = tr("the book must be an object with a list \"kitaabs\"");
        return false;
    }
    const QJsonObject root = document.object();
    // Cleared before filling. After a later failure, book holds whatever was read up to that
    // point.
    book = BookSource();
    QSet<quint32> kitaabIds, baabIds, hadithIds;
    QList<QJsonObject> kitaabObjects;
    if (!readObjects(root.value(QStringLiteral("kitaabs")), QStringLiteral("kitaabs"), kitaabObjects, error))
        return false;
    for (int k = 0; k < kitaabObjects.size(); ++k) {
        const QJsonObject& ko = kitaabObjects.at(k);
        const QString where = QStringLiteral("kitaabs[%1]").arg(k);
        BookSource::Kitaab kitaab;
        QList<QJsonObject> baabObjects;
        if (!readNumbered(ko, where, "kitaab", kitaabIds, kitaab.id, kitaab.number, error)
            || !readTitles(ko, where, kitaab.uzTitle, kitaab.uzTitlePlain, kitaab.arTitle, kitaab.content, error)
            || !readObjects(ko.value(QStringLiteral("baabs")), where + QStringLiteral(".baabs"), baabObjects, error))
            return false;
        for (int b = 0; b < baabObjects.size(); ++b) {
            const QJsonObject& bo = baabObjects.at(b);
            const QString bwhere = QStringLiteral("%1.baabs[%2]").arg(where).arg(b);
            BookSource::Baab baab;
            QList<QJsonObject> hadithObjects;
            if (!readNumbered(bo, bwhere, "baab", baabIds, baab.id, baab.number, error)
                || !readTitles(bo, bwhere, baab.uzTitle, baab.uzTitlePlain, baab.arTitle, baab.content, error)
                || !readObjects(
                    bo.value(QStringLiteral("hadiths")), bwhere + QStringLiteral(".hadiths"), hadithObjects, error))
                return false;
            for (int h = 0; h < hadithObjects.size(); ++h) {
                const QJsonObject& ho = hadithObjects.at(h);
                const QString hwhere = QStringLiteral("%1.hadiths[%2]").arg(bwhere).arg(h);
                BookSource::Hadith hadith;
                if (!readNumbered(ho, hwhere, "hadith", hadithIds, hadith.id, hadith.number, error)
                    || !readText(ho, "uz", hadith.uzContent, error, hwhere)
                    || !readText(ho, "ar", hadith.arContent, error, hwhere))
                    return false;
                // Appended only after every member has been read, so a failing hadith is never
                // added.
                baab.hadiths.append(hadith);
            }
            kitaab.baabs.append(baab);
        }
        book.kitaabs.append(kitaab);
    }
    if (!readTitled(root.value(QStringLiteral("appendices")), book.appendices, error, QStringLiteral("appendices")))
        return false;
    const QJsonValue intro = root.value(QStringLiteral("introductions"));
    // Remembers whether the key was present, so writing back leaves an absent list absent;
    // appendices are always written.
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
    if (!checkRawText(json, error))
        return false;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        error = tr("not valid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
        return false;
    }
    if (!document.isArray()) {
        error = tr("the articles must be a list of {id, title, content}");
        return false;
    }
    QList<BookSource::Titled> read;
    // Read into a local list and assigned only on success, so articles keeps its old content after
    // any failure.
    if (!readTitled(document.array(), read, error, QStringLiteral("articles")))
        return false;
    articles = read;
    return true;
}
