// The floor: the same work as DbBookManager, straight through the sqlite3 C API
// of the same SQLCipher library, with nothing in between.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct sqlite3;

class DirectBook
{
public:
    // Opens and keys the file; false with the library's message in error().
    bool open(const QString& path, const QByteArray& hexKey);
    void close();
    ~DirectBook() { close(); }
    QString error() const { return m_error; }

    // The index as DbBookManager builds it: one transaction, the table, then
    // one prepared insert per hadith with every tag removed.
    bool buildIndex();

    // hadithFindRows, then page 1 of hadithFind, with every column read as text.
    // Returns the number of hits; -1 on failure. `ids` receives the page's hadith ids.
    int search(const QByteArray& countSql, const QByteArray& pageSql, const QByteArray& match, int pageSize,
        QList<qint64>* ids = nullptr);

private:
    bool exec(const char* sql);
    bool fail();

    sqlite3* m_db = nullptr;
    QString m_error;
};
