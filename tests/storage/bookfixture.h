// A small book that shows the reading paths: two kitaabs (one without baabs),
// a baab of 25 hadiths that all speak of "садақа", Arabic-only words, markup,
// duplicate appendix titles and two introductions; and noise for its search index.
#pragma once

#include "booksource.h"
#include "bookwriter.h"
#include "dbbookmanager.h"
#include "encryptedconnection.h"
#include "paths.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

namespace BookFixture {

inline const QByteArray key = QByteArray("AB").repeated(32);

inline BookSource book()
{
    BookSource book;
    BookSource::Kitaab first;
    first.id = 1;
    first.number = 1;
    first.uzTitle = QStringLiteral("Иймон<br>китоби\nбиринчи қисм");
    first.uzTitlePlain = QStringLiteral("Иймон китоби");
    first.arTitle = QStringLiteral("كتاب الإيمان r");
    first.content = QStringLiteral("<p>Шарҳ</p><br><p><rtl>12</rtl></p>");

    BookSource::Baab many;
    many.id = 10;
    many.number = 1;
    many.uzTitle = QStringLiteral("Садақа ҳақида");
    many.uzTitlePlain = QStringLiteral("Садақа ҳақида");
    many.arTitle = QStringLiteral("باب الصدقة");
    many.content = QStringLiteral("Биринчи<br>иккинчи");
    for (quint32 i = 1; i <= 25; ++i) {
        BookSource::Hadith h;
        h.id = 100 + i;
        h.number = i;
        h.uzContent
            = QStringLiteral("<p>Расулуллоҳ садақа ҳақида %1-марта айтдилар.</p><br><p>Иккинчи сатр</p>").arg(i);
        h.arContent = QStringLiteral("<arabicnum>%1</arabicnum> قال r").arg(i);
        many.hadiths << h;
    }
    BookSource::Baab few;
    few.id = 11;
    few.number = 2;
    few.uzTitle = QStringLiteral("Намоз");
    few.uzTitlePlain = QStringLiteral("Намоз");
    few.arTitle = QStringLiteral("باب");
    BookSource::Hadith arabicOnly;
    arabicOnly.id = 200;
    arabicOnly.number = 26;
    arabicOnly.uzContent = QStringLiteral("<p>Бомдод <span class=\"x\">ва</span> хуфтон.</p>");
    arabicOnly.arContent = QStringLiteral("الصلاة خير");
    few.hadiths << arabicOnly;
    first.baabs << many << few;

    BookSource::Kitaab empty;
    empty.id = 2;
    empty.number = 2;
    empty.uzTitle = QStringLiteral("Бўш китоб");
    empty.uzTitlePlain = QStringLiteral("Бўш китоб");
    book.kitaabs << first << empty;

    book.appendices << BookSource::Titled { 1, QStringLiteral("Изоҳ"), QStringLiteral("эски") }
                    << BookSource::Titled { 2, QStringLiteral("Луғат"), QStringLiteral("сўзлар\nрўйхати") }
                    << BookSource::Titled { 3, QStringLiteral("Изоҳ"), QStringLiteral("янги") };
    book.hasIntroductions = true;
    book.introductions << BookSource::Titled { 6, QStringLiteral("Сўзбоши"), QStringLiteral("Биринчи сўз") }
                       << BookSource::Titled { 5, QStringLiteral("Кириш"), QStringLiteral("Кириш матни") };
    return book;
}

// Writes the fixture as book `id` into the books folder.
inline QString install(quint32 id, const BookSource& source = book(), const QByteArray& hexKey = key)
{
    QString path = booksPath() + QStringLiteral("%1.db").arg(id);
    QString error;
    if (!writeBookDatabase(path, hexKey, source, error))
        qWarning() << "fixture book not written:" << error;
    return path;
}

// Writes 8 KB of noise over the book's search index, one page of each FTS5
// table's data, as a failing disk would. Opened once first, so its index is
// built and current: the book then opens and reads, and only a search meets the damage.
inline bool damageSearchIndex(const QString& path, const QByteArray& hexKey = key)
{
    QList<qint64> pages;
    {
        DbBookManager book;
        QList<QSqlRecord> rows; // the first record names the columns
        if (!book.openFile(path, hexKey)
            || !book.execQuerySync(rows,
                QStringLiteral("SELECT rootpage FROM sqlite_master "
                               "WHERE name IN ('fts_hadith_data', 'fts_hadith_ar_data')")))
            return false;
        for (int i = 1; i < rows.size(); ++i)
            pages << rows.at(i).value(0).toLongLong();
    }
    constexpr qint64 pageSize = 4096;
    QFile file(path);
    if (pages.size() != 2 || !file.open(QIODevice::ReadWrite))
        return false;
    QRandomGenerator noise(8);
    for (const qint64 page : pages) {
        QByteArray bytes(int(pageSize), '\0');
        noise.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        if (page < 2 || !file.seek((page - 1) * pageSize) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// A read in progress on a connection of its own, as the window's: its statement
// has stepped to the first row and keeps its snapshot of the file until it is
// finished.
class OpenRead
{
public:
    OpenRead(const QString& path, const QByteArray& hexKey, const QString& sql)
        : m_connection(addEncryptedConnection(path))
    {
        m_query.reset(new QSqlQuery(m_connection));
        m_started = openEncrypted(m_connection, hexKey).ok() && m_query->exec(sql) && m_query->next();
    }
    ~OpenRead() { close(); }
    OpenRead(const OpenRead&) = delete;
    OpenRead& operator=(const OpenRead&) = delete;

    bool started() const { return m_started; }
    // Reads on to the end; the rows after the first.
    int rowsLeft()
    {
        int rows = 0;
        while (m_query && m_query->next())
            ++rows;
        return rows;
    }
    void close()
    {
        if (!m_query)
            return;
        m_query.reset();
        const QString name = m_connection.connectionName();
        m_connection.close();
        m_connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

private:
    QSqlDatabase m_connection;
    std::unique_ptr<QSqlQuery> m_query;
    bool m_started = false;
};

} // namespace BookFixture
