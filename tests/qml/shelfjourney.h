// The steps of the reader's journey through the real main window against the
// publisher's own server on loopback: starting and quitting the window, the
// shelf, signing in, buying as the browser does, the drawer, the reader's lists
// and a search of a word on screen. The journey's checks are in tst_shelfwindow.cpp.
#pragma once

#include "browserstandin.h"
#include "dbmanager.h"
#include "fonts.h"
#include "manager.h"
#include "paths.h"
#include "publisherfixture.h"
#include "qmltypes.h"
#include "serverconfig.h"
#include "testsupport.h"
#include "usermessage.h"
#include "windowdriver.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

#include <functional>
#include <memory>

inline const QString newPhone = QStringLiteral("+998935556677");
inline const QString newPassword = QStringLiteral("Yangi-kitob-7");
// "Одоб ҳақида ҳадислар": priced, so it is bought on the purchase page.
inline constexpr int pricedRow = 2;
// "Илм фазилати": the second bought book.
inline constexpr int secondPricedRow = 3;

// What the journey keeps from one step to the next, and the steps themselves;
// the window is driven through WindowDriver's clicks, fields, pages and messages.
class ShelfJourney : public WindowDriver
{
protected:
    PublisherServer m_server;
    BrowserStandIn m_browser;
    std::unique_ptr<QTemporaryDir> m_installDir;
    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    uint m_boughtId = 0;
    uint m_secondId = 0;
    uint m_bookmarkedHadith = 0;
    QString m_password = newPassword;

    // Through the visual tree: a Repeater's items are not QObject children.
    static QQuickItem* visualChild(QQuickItem* root, const QString& name)
    {
        if (!root)
            return nullptr;
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = visualChild(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem* shelfRow(int index)
    {
        QQuickItem* grid = item("booksGrid");
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 2));
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        return row;
    }
    void openShelf()
    {
        m_manager->library().requestPopupBookList();
        waitForPage("booksPage");
        QTRY_VERIFY(popup()->property("opened").toBool());
        QTRY_COMPARE(m_manager->bookModel().rowCount(), 4);
        QTRY_VERIFY(!item("booksPage")->property("loading").toBool());
    }
    void openDetail(int row)
    {
        openShelf();
        // The shelf may reload under the pointer (a cover arrives, the list
        // comes again): look for the row again until the detail page shows.
        for (int attempt = 0; attempt < 5 && pageName() != QLatin1String("bookDetail"); ++attempt) {
            click(shelfRow(row));
            (void)QTest::qWaitFor([&] { return pageName() == QLatin1String("bookDetail"); }, 3000);
        }
        waitForPage("bookDetail");
    }
    void signIn(const QString& login, const QString& password)
    {
        waitForPage("loginPage");
        fill("loginField", login);
        fill("passwordField", password);
        QSignalSpy finished(&m_manager->account(), &Account::userLoginRequestFinished);
        click(onPage("loginButton"));
        QTRY_COMPARE(finished.count(), 1);
    }

    // The program's start: a new manager and window over the same data folder.
    void startWindow()
    {
        m_manager = std::make_unique<Manager>();
        // A change syncs within a fraction of a second here, not after seconds.
        m_manager->sync().setIntervals(300, 5 * 60 * 1000, 1000);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_manager->setEngine(m_engine.get());
        m_engine->rootContext()->setContextProperty(QStringLiteral("manager"), m_manager.get());
        m_engine->load(QUrl(QStringLiteral("qrc:/src/qml/MainPage.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        attach(qobject_cast<QQuickWindow*>(m_engine->rootObjects().first()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->showNormal();
        m_window->setGeometry(0, 0, 1100, 750);
        QTRY_COMPARE(m_window->width(), 1100);
    }

    // Closing the window stores the place; then the program ends.
    void quitWindow()
    {
        m_window->close();
        QTest::qWait(200);
        m_engine.reset();
        m_manager.reset();
        m_window = nullptr;
    }

    QString bookTab() const { return textOf(object("bookTabText")); }
    QQuickItem* chapterCurrent() const { return item("chapterStack")->property("currentItem").value<QQuickItem*>(); }
    // A StackView ignores the mouse while a page slides in.
    void clickInReader(QQuickItem* target)
    {
        for (const char* name : { "leftStack", "chapterStack" })
            QTRY_VERIFY(!item(name)->property("busy").toBool());
        click(target);
    }
    QQuickItem* listRow(const char* listName, int index) const
    {
        QQuickItem* list = item(listName);
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 2));
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        return row;
    }
    QString hadithAddress(int index) const
    {
        QQuickItem* row = listRow("hadithList", index);
        return row ? textOf(row->findChild<QQuickItem*>(QStringLiteral("hadithAddress"))) : QString();
    }
    // Pays for the book on the open detail page as the browser does, through
    // the address the purchase dialog shows; the page then offers the download.
    void buyOnTheDetailPage()
    {
        page()->setProperty("paymentCheckInterval", 300);
        const int pagesBefore = m_browser.urls().size();
        click(onPage("detailMainButton"));
        QTRY_COMPARE(m_browser.urls().size(), pagesBefore + 1);
        const QUrl purchase = m_browser.urls().last();
        QTRY_VERIFY(object("purchaseDialog")->property("opened").toBool());
        QCOMPARE(QUrl(textOf(object("purchaseAddress"))), purchase);
        const QUrlQuery purchaseQuery(purchase);
        QNetworkAccessManager browser;
        QNetworkRequest request(QUrl(ServerConfig::current().apiBase() + QStringLiteral("site/payment")));
        request.setSslConfiguration(ServerConfig::current().sslConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("id"), purchaseQuery.queryItemValue(QStringLiteral("id")));
        form.addQueryItem(QStringLiteral("code"), purchaseQuery.queryItemValue(QStringLiteral("code")));
        QNetworkReply* reply = browser.post(request, form.query(QUrl::FullyEncoded).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }
    // Opens the book from the shelf's detail page; it must not download.
    void openFromTheShelf(int row)
    {
        openDetail(row);
        QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Ўқиш"));
        QSignalSpy opened(m_manager.get(), &Manager::bookOpened);
        click(onPage("detailMainButton"));
        QTRY_COMPARE(opened.count(), 1);
        QTRY_VERIFY(!popup()->property("visible").toBool());
    }

    // The drawer says the account's sync went through.
    void drawerSaysSynced()
    {
        QObject* drawer = object("drawerMenu");
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        QTRY_VERIFY2_WITH_TIMEOUT(textOf(item("syncStatusText")).startsWith(QStringLiteral("Синхронланди: ")),
            qPrintable(textOf(item("syncStatusText"))), 15000);
        QMetaObject::invokeMethod(drawer, "close");
        QTRY_VERIFY(!drawer->property("visible").toBool());
    }

    // A word of the first hadith on screen, typed into the search box, finds hadiths.
    // A word of six letters or more of the first hadith on screen.
    QString wordOnScreen()
    {
        const QModelIndex first = m_manager->hadithModel().index(0, 0);
        const QHash<int, QByteArray> roles = m_manager->hadithModel().roleNames();
        QString plain = m_manager->hadithModel().data(first, roles.key("uzContent", -1)).toString();
        plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        const QRegularExpression separators(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
        for (const QString& w : plain.split(separators, Qt::SkipEmptyParts)) {
            if (w.size() >= 6 && !w.at(0).isDigit() && w.at(0) > QChar(0x0400))
                return w;
        }
        qWarning("no word on screen in: %s", qPrintable(plain));
        return QString();
    }

    void searchAWordOnScreen()
    {
        QTRY_VERIFY(m_manager->hadithModel().rowCount() > 0);
        QTRY_VERIFY(!m_manager->isBookPreparing());
        const QString word = wordOnScreen();
        QVERIFY(!word.isEmpty());
        QQuickItem* field = item("searchField");
        field->setProperty("text", word);
        QTRY_VERIFY(m_manager->searchedHadithModel().rowCount() > 0);
        field->setProperty("text", QString());
    }
};
