// The real main window against a server that offers only the routes the reader
// has always used (tests/network/basicpublisher.h): a new reader registers by
// phone without the login check, asks for a new code and reads that the server
// cannot send one, signs in, buys on the page that takes the session, looks at
// the profile and signs out, and no other message comes up on the way (but the
// line that says the registration succeeded).
#include "basicpublisher.h"
#include "browserstandin.h"
#include "fonts.h"
#include "manager.h"
#include "qmltypes.h"
#include "serverconfig.h"
#include "testsupport.h"
#include "usermessage.h"
#include "windowdriver.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

namespace {
const QString newPhone = QStringLiteral("+998935556677");
// Said once the SMS code is confirmed, with the sign-in form filled in.
const QString registered = QStringLiteral("Рўйхатдан ўтдингиз. Энди «Кириш»ни босинг.");
const QString newPassword = QStringLiteral("Yangi-kitob-7");
}

class TestBasicServerWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<BasicPublisher> m_server;
    BrowserStandIn m_browser;
    std::unique_ptr<QTemporaryDir> m_installDir;
    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    WindowDriver m_ui;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(
            QStringLiteral("tst_basicserverwindow-%1").arg(QCoreApplication::applicationPid()));
        TestSupport::freshAppDataLocation();
        m_server = std::make_unique<BasicPublisher>();
        ServerConfig::setCurrent(ServerConfig(m_server->url(), m_server->caFile()));
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
        m_installDir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_installDir->path());
        registerApplicationFonts();
        registerQmlTypes();

        m_manager = std::make_unique<Manager>();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_manager->setEngine(m_engine.get());
        m_engine->rootContext()->setContextProperty(QStringLiteral("manager"), m_manager.get());
        m_engine->load(QUrl(QStringLiteral("qrc:/src/qml/MainPage.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->showNormal();
        window->setGeometry(0, 0, 1100, 750);
        QTRY_COMPARE(window->width(), 1100);
        m_ui.attach(window);
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_manager.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    void aNewReaderRegistersBuysAndSignsOut()
    {
        // The shelf of the first start.
        m_ui.waitForPage("booksPage");
        QTRY_COMPARE(m_manager->bookModel().rowCount(), 1);

        // Registration: the server cannot check the login, the second page follows.
        QMetaObject::invokeMethod(m_ui.object("bookSelectionFlow"), "showPage",
            Q_ARG(QVariant, QStringLiteral("register")), Q_ARG(QVariant, QVariantMap()));
        m_ui.waitForPage("registerPage");
        m_ui.fill("registerLogin", newPhone);
        m_ui.fill("registerPassword", newPassword);
        m_ui.fill("registerPasswordAgain", newPassword);
        m_ui.click(m_ui.onPage("registerNext"));
        m_ui.waitForPage("registerPage2");
        m_ui.fill("registerName", QStringLiteral("Алишер Навоий"));
        m_ui.onPage("registerAgreement")->setProperty("checked", true);
        m_ui.click(m_ui.onPage("registerSubmit"));
        m_ui.waitForPage("smsConfirmPage");

        // A new code: the page says plainly that this server cannot send one.
        QMetaObject::invokeMethod(m_ui.onPage("smsResend"), "linkActivated", Q_ARG(QString, QStringLiteral("#")));
        QCOMPARE(m_ui.takeMessage(), UserMessage().cannotResendCode());
        QCOMPARE(m_ui.pageName(), QStringLiteral("smsConfirmPage"));

        m_ui.type(m_ui.onPage("smsCodeField"), QStringLiteral("12345"));
        m_ui.waitForPage("loginPage");
        QCOMPARE(m_ui.takeMessage(), registered);
        QCOMPARE(WindowDriver::textOf(m_ui.onPage("passwordField")), newPassword);
        QSignalSpy signedIn(&m_manager->account(), &Account::userLoginRequestFinished);
        m_ui.click(m_ui.onPage("loginButton"));
        QTRY_COMPARE(signedIn.count(), 1);
        QCOMPARE(signedIn.first().first().toBool(), true);
        QTRY_VERIFY(!m_ui.popup()->property("visible").toBool());

        // Buying opens the purchase page that takes the session, and shows its address.
        m_manager->library().requestPopupBookList();
        m_ui.waitForPage("booksPage");
        QTRY_VERIFY(!m_ui.item("booksPage")->property("loading").toBool());
        QQuickItem* grid = m_ui.item("booksGrid");
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0));
        m_ui.click(row);
        m_ui.waitForPage("bookDetail");
        QTRY_COMPARE(WindowDriver::textOf(m_ui.onPage("detailMainButton")), QStringLiteral("Харид қилиш"));
        m_ui.click(m_ui.onPage("detailMainButton"));
        QTRY_COMPARE(m_browser.urls().size(), 1);
        const QUrl purchase = m_browser.urls().first();
        QCOMPARE(purchase.path(), QStringLiteral("/newapi/site/payment"));
        QCOMPARE(QUrlQuery(purchase).queryItemValue(QStringLiteral("id")), QString::number(BasicPublisher::pricedBook));
        QCOMPARE(QUrlQuery(purchase).queryItemValue(QStringLiteral("sessionID")), m_manager->account().getSessionId());
        QTRY_VERIFY(m_ui.object("purchaseDialog")->property("opened").toBool());
        QCOMPARE(QUrl(WindowDriver::textOf(m_ui.object("purchaseAddress"))), purchase);
        QMetaObject::invokeMethod(m_ui.object("purchaseDialog"), "close");
        QMetaObject::invokeMethod(m_ui.popup(), "close");
        QTRY_VERIFY(!m_ui.popup()->property("visible").toBool());

        // The profile shows what is stored here.
        m_ui.chooseInDrawer(0);
        m_ui.waitForPage("profilePage");
        QTRY_VERIFY(!m_ui.page()->property("busy").toBool());
        // Shown as it is read aloud.
        QCOMPARE(WindowDriver::textOf(m_ui.onPage("profileLogin")).remove(QLatin1Char(' ')), newPhone);
        QMetaObject::invokeMethod(m_ui.popup(), "close");
        QTRY_VERIFY(!m_ui.popup()->property("visible").toBool());

        // Signing out.
        m_ui.chooseInDrawer(1);
        m_ui.waitForPage("loginPage");
        QVERIFY(!m_manager->account().isUserRegistered());
        QTRY_COMPARE(m_server->count(QStringLiteral("/newapi/site/logout")), 1);
        QTest::qWait(500);

        // Nothing but the one answer about the new code came up.
        QCOMPARE(m_ui.shownMessages(), (QStringList { UserMessage().cannotResendCode(), registered }));
        // Each newer route once; the profile twice: after the sign-in (its names and
        // city are kept for the page offline) and by its page.
        for (const QString& route : BasicPublisher::newerRoutes())
            QVERIFY2(
                m_server->count(route) == (route == QLatin1String("/newapi/site/profile") ? 2 : 1), qPrintable(route));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestBasicServerWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_basicserverwindow.moc"
