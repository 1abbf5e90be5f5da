// The journey's downloads: two books asked for one after the other, the
// shelf closed and opened again while they run, one cancelled while it waits.
#include "pacedrelay.h"
#include "tst_shelfwindow.h"

#include <QScopeGuard>

namespace {
// The full-size book, priced; and the free one.
constexpr int fullSizeRow = 1;
constexpr int freeRow = 0;
constexpr uint fullSizeId = 2;
constexpr uint freeId = 1;
} // namespace

void TestShelfWindow::downloadsWaitTheirTurnAndOutliveTheShelf()
{
    // The reader talks to the server through a relay that passes a trickle: the
    // full-size book's download stays half way until the relay lets it through.
    PacedRelay relay;
    QVERIFY(relay.listen(quint16(m_server.url().port())));
    relay.setPace(4096);
    QUrl throughRelay = m_server.url();
    throughRelay.setPort(relay.port());
    ServerConfig::setCurrent(ServerConfig(throughRelay, m_server.caFile()));
    const auto restoreServer
        = qScopeGuard([this] { ServerConfig::setCurrent(ServerConfig(m_server.url(), m_server.caFile())); });
    Downloads& downloads = m_manager->library().downloads();
    QSignalSpy ended(&m_manager->library(), &Library::bookDownloadFinished);

    openDetail(fullSizeRow);
    QCOMPARE(page()->property("bookId").toUInt(), fullSizeId);
    buyOnTheDetailPage();
    QObject* box = messageBox();
    QTRY_VERIFY_WITH_TIMEOUT(box->property("opened").toBool(), 20000);
    click(box->findChild<QQuickItem*>(QStringLiteral("messageYesButton")));
    QTRY_COMPARE(downloads.state(fullSizeId), int(Downloads::Transferring));
    QTRY_VERIFY(onPage("downloadProgress")->isVisible());
    QQuickItem* indicator = item("downloadIndicator");
    QTRY_VERIFY(indicator->isVisible());

    // The free book asked for meanwhile waits; the first goes on.
    openDetail(freeRow);
    QCOMPARE(page()->property("bookId").toUInt(), freeId);
    QCOMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Юклаш"));
    click(onPage("detailMainButton"));
    QTRY_COMPARE(downloads.state(freeId), int(Downloads::Waiting));
    QTRY_VERIFY(onPage("downloadProgress")->isVisible());
    QCOMPARE(textOf(onPage("downloadPercent")), QStringLiteral("Навбатда: олдинги китоб юкланмоқда"));
    QVERIFY(!onPage("detailMainButton")->isVisible());
    QCOMPARE(downloads.state(fullSizeId), int(Downloads::Transferring));
    QCOMPARE(downloads.activeCount(), 2);
    QVERIFY2(textOf(indicator).endsWith(QStringLiteral(" · 2")), qPrintable(textOf(indicator)));

    // Each row of the shelf says where its book stands.
    openShelf();
    QTRY_VERIFY(textOf(shelfRow(fullSizeRow)->findChild<QQuickItem*>(QStringLiteral("bookState")))
                    .startsWith(QStringLiteral("Юкланмоқда")));
    QCOMPARE(textOf(shelfRow(freeRow)->findChild<QQuickItem*>(QStringLiteral("bookState"))),
        QStringLiteral("Юклаш навбатида"));

    // Closed and opened again, the book's page shows its download, not the
    // download button; asking again does not start it over.
    click(item("booksClose"));
    QTRY_VERIFY(!popup()->property("visible").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(downloads.percent(fullSizeId) > 0, 30000);
    openDetail(fullSizeRow);
    QVERIFY(onPage("downloadProgress")->isVisible());
    QVERIFY(!onPage("detailMainButton")->isVisible());
    QVERIFY(page()->property("downloadPercent").toInt() > 0);
    const int percent = downloads.percent(fullSizeId);
    QMetaObject::invokeMethod(page(), "startDownload");
    QCOMPARE(downloads.state(fullSizeId), int(Downloads::Transferring));
    QVERIFY(downloads.percent(fullSizeId) >= percent);
    QCOMPARE(ended.count(), 0);

    // The waiting book cancelled leaves the queue; asked for again, it waits again.
    openDetail(freeRow);
    click(onPage("downloadCancel"));
    QTRY_VERIFY(onPage("detailMainButton")->isVisible());
    QCOMPARE(downloads.state(freeId), int(Downloads::None));
    QCOMPARE(downloads.activeCount(), 1);
    click(onPage("detailMainButton"));
    QTRY_COMPARE(downloads.state(freeId), int(Downloads::Waiting));

    // Let through: the first ends, then the second, each installed.
    relay.setPace(0);
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 2, 120000);
    QCOMPARE(ended.at(0).at(0).toUInt(), fullSizeId);
    QCOMPARE(ended.at(1).at(0).toUInt(), freeId);
    QVERIFY(ended.at(0).at(1).toBool() && ended.at(1).at(1).toBool());
    QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Ўқиш"));
    QTRY_VERIFY(!indicator->isVisible());
    openShelf();
    for (const int row : { fullSizeRow, freeRow })
        QTRY_COMPARE(
            textOf(shelfRow(row)->findChild<QQuickItem*>(QStringLiteral("bookState"))), QStringLiteral("Юкланган"));
    click(item("booksClose"));
    QTRY_VERIFY(!popup()->property("visible").toBool());
}
