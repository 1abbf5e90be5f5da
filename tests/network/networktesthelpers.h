// Shared pieces of the network tests: spies on the eight error classes, a
// catcher for the pages the reader opens in the browser, and test books.
#pragma once

#include "bookwriter.h"
#include "dbmanager.h"
#include "networkmanager.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <memory>

// Holds one QSignalSpy per error signal of the manager, each paired with the signal's name. Make
// it before the request under test, since a spy only records emissions that happen after it
// exists. The spies sit behind shared_ptr because a QSignalSpy is a QObject and cannot be copied
// into the vector.
struct ErrorClassSpies
{
    explicit ErrorClassSpies(NetworkManager* manager)
        : spies { { "authenticationRequired",
                      std::make_shared<QSignalSpy>(manager, &NetworkManager::authenticationRequired) },
            { "userBlocked", std::make_shared<QSignalSpy>(manager, &NetworkManager::userBlocked) },
            { "clientError", std::make_shared<QSignalSpy>(manager, &NetworkManager::clientError) },
            { "serverError", std::make_shared<QSignalSpy>(manager, &NetworkManager::serverError) },
            { "unknownError", std::make_shared<QSignalSpy>(manager, &NetworkManager::unknownError) },
            { "timeoutError", std::make_shared<QSignalSpy>(manager, &NetworkManager::timeoutError) },
            { "internetError", std::make_shared<QSignalSpy>(manager, &NetworkManager::internetError) },
            { "serverUnreachable", std::make_shared<QSignalSpy>(manager, &NetworkManager::serverUnreachable) } }
    {
    }
    // The classes raised so far, one name per signal.
    QStringList raised() const
    {
        // Each name is repeated once per recorded emission and grouped in the vector's order, not
        // in the order the signals fired. For example, two serverError emissions and one
        // timeoutError give "serverError", "serverError", "timeoutError". Tests compare the result
        // to an empty list to check that no error class fired.
        QStringList names;
        for (const auto& spy : spies) {
            for (int i = 0; i < spy.second->count(); ++i)
                names << QString::fromLatin1(spy.first);
        }
        return names;
    }
    // The names are string literals, so the const char* pointers stay valid for as long as the
    // spies do.
    std::vector<std::pair<const char*, std::shared_ptr<QSignalSpy>>> spies;
};

// Stands in for the browser: remembers every page the reader opens.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    // Once these handlers are registered, QDesktopServices::openUrl on an http or https address
    // calls the open slot by name instead of starting a browser. That is why open must stay a
    // slot. A second catcher would replace this one as the handler.
    BrowserCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~BrowserCatcher() override
    {
        // Unregistering here stops later openUrl calls from reaching an object that has been
        // destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    // Pages in the order they were opened.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

namespace TestBooks {

// Builds a book with one kitaab (id 1), one baab (id 11) and three hadiths with ids 101 to 103 and
// numbers 1 to 3. The word goes into every hadith's Uzbek content, so books made with different
// words can be told apart.
inline BookSource source(const QString& word)
{
    BookSource book;
    BookSource::Kitaab kitaab;
    kitaab.id = 1;
    kitaab.number = 1;
    kitaab.uzTitle = QStringLiteral("Китоб");
    // The title has no markup, so its plain form is the same text.
    kitaab.uzTitlePlain = kitaab.uzTitle;
    BookSource::Baab baab;
    baab.id = 11;
    baab.number = 1;
    baab.uzTitle = QStringLiteral("Боб");
    baab.uzTitlePlain = baab.uzTitle;
    for (quint32 h = 1; h <= 3; ++h) {
        BookSource::Hadith hadith;
        hadith.id = 100 + h;
        hadith.number = h;
        hadith.uzContent = QStringLiteral("<p>%1 ҳадис %2</p>").arg(word).arg(h);
        hadith.arContent = QStringLiteral("قال");
        baab.hadiths << hadith;
    }
    kitaab.baabs << baab;
    book.kitaabs << kitaab;
    return book;
}

// The bytes of an encrypted book whose hadiths contain word.
inline QByteArray bytes(const QString& folder, const QByteArray& key, const QString& word)
{
    // The file name comes from the word, so books with different words use separate files, while
    // calling again with the same word rewrites the same file.
    const QString path = folder + QStringLiteral("/book-%1.db").arg(word);
    QString error;
    // If writing fails, the error text is dropped and the caller gets an empty array.
    if (!writeBookDatabase(path, key, source(word), error))
        return QByteArray();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace TestBooks
