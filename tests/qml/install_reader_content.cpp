// install_reader_content <book.json> <intro.json> <install folder> [book id]
// install_reader_content --settings <language> <text size> <last baab> <last hadith> [day|night]
// Installs a book for the current user's reader (as if bought and downloaded,
// and as the last book read) and writes the intro database template into the
// installation folder. Used to show the reader with content, e.g. for screenshots.
#include "readercontent.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {
QByteArray readAll(const QString& path, bool& ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    return ok ? file.readAll() : QByteArray();
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The reader's own identity, so the files land in its data folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Vadrix"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vadrix.uz"));
    QCoreApplication::setApplicationName(QStringLiteral("Ravsal"));
    QTextStream err(stderr);

    const QStringList args = QCoreApplication::arguments();
    if ((args.size() == 6 || args.size() == 7) && args.at(1) == QLatin1String("--settings")) {
        // The place and look the reader starts with; one bookmark makes the
        // last-read header appear. Without a palette the desktop's scheme decides.
        DbManager db;
        db.initDb();
        const QString palette = args.value(6);
        if (!palette.isEmpty() && palette != QLatin1String("day") && palette != QLatin1String("night")) {
            err << "the palette is day or night, not " << palette << '\n';
            return 2;
        }
        QList<QSqlRecord> records;
        const QString storePalette = palette.isEmpty()
            ? QStringLiteral("DELETE FROM settings WHERE key = 'colour_theme'")
            : QStringLiteral("REPLACE INTO settings (key, value) VALUES ('colour_theme', '%1')").arg(palette);
        const bool ok = db.updateDefaultLang(args.at(2).toUInt()) && db.updateDefaultTextSize(args.at(3).toInt())
            && db.updateLastBaab(args.at(4).toUInt()) && db.updateLastHadith(args.at(5).toUInt())
            && db.execQuerySync(records, storePalette);
        db.insertHadith_Bookmark(1, db.getLastBookDb());
        return ok ? 0 : 1;
    }
    if (args.size() < 4) {
        err << "usage: install_reader_content <book.json> <intro.json> <install folder> [book id]\n";
        return 2;
    }
    const quint32 id = args.size() > 4 ? args.at(4).toUInt() : 1;
    bool ok = false;
    QString error;

    BookSource book;
    if (!parseBookSource(readAll(args.at(1), ok), book, error) || !ok) {
        err << "cannot read the book " << args.at(1) << ": " << error << '\n';
        return 1;
    }
    const QList<BookSource::Titled> articles = ReaderContent::parseArticles(readAll(args.at(2), ok), error);
    if (!ok || articles.isEmpty()) {
        err << "cannot read the intro articles " << args.at(2) << ": " << error << '\n';
        return 1;
    }
    if (!ReaderContent::writeIntroTemplate(args.at(3), articles, error)) {
        err << "cannot write the intro database: " << error << '\n';
        return 1;
    }
    DbManager db;
    db.initDb();
    if (!ReaderContent::installBook(db, id, QStringLiteral("Демо китоб"), book, error)) {
        err << "cannot install the book: " << error << '\n';
        return 1;
    }
    db.updateLastBookDb(id);
    return 0;
}
