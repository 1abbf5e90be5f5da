// The list models: role tables, lookups, notifications and the reader's alphabet.
#include "baablistmodel.h"
#include "bookmarklistmodel.h"
#include "bookmarkqml.h"
#include "hadithlistmodel.h"
#include "kitaablistmodel.h"
#include "newslistmodel.h"
#include "searchedhadithmodel.h"
#include "titledlistmodels.h"
#include "uilanguage.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// This lets a QTest data column hold a shared_ptr to a model, so each row's model is deleted with
// the row's data.
Q_DECLARE_METATYPE(std::shared_ptr<QAbstractItemModel>)

namespace {
// Two kitaabs with ids 4 and 9. Their order numbers are id times ten, 40 and 90, which kitaabModel
// reads back by row and by id.
QList<Kitaab*> kitaabs()
{
    QList<Kitaab*> list;
    for (uint id : { 4u, 9u }) {
        auto* k = new Kitaab;
        k->setId(id);
        k->setOrderNumber(id * 10);
        k->setUzTitlePlain(QStringLiteral("Иймон китоби"));
        k->setArTitle(QStringLiteral("r1"));
        // The content is Cyrillic so the test can show that CommentRole stays unconverted once the
        // language is Latin.
        k->setContent(QStringLiteral("<p>шарҳ</p>"));
        k->setBaabCount(3);
        list << k;
    }
    return list;
}

// Two hadiths with ids 7 and 8 and order numbers id + 100, 107 and 108. Only id 8 is bookmarked.
QList<Hadith*> hadiths()
{
    QList<Hadith*> list;
    for (uint id : { 7u, 8u }) {
        auto* h = new Hadith;
        h->setId(id);
        h->setOrderNumber(id + 100);
        // hadithModel expects "<p>Ҳадис матни</p>" back, so the "<br>" and the space after it must
        // not reach UzContentRole.
        h->setUzContent(QStringLiteral("<p>Ҳадис<br> матни</p>"));
        h->setArContent(QStringLiteral("قال"));
        h->setIsBookmarked(id == 8);
        list << h;
    }
    return list;
}

// Makes hits with consecutive ids from first: hits(11, 5) gives ids 11 to 15.
QList<SearchedHadith*> hits(uint first, int count)
{
    QList<SearchedHadith*> list;
    for (int i = 0; i < count; ++i) {
        auto* s = new SearchedHadith;
        s->setHadithId(first + uint(i));
        // The name carries <b> markup, which the Latin conversion must keep while converting the
        // text inside it.
        s->setHadithName(QStringLiteral("<b>садақа</b> ҳақида"));
        s->setBaabName(QStringLiteral("Боб"));
        s->setKitaabName(QStringLiteral("Китоб"));
        list << s;
    }
    return list;
}

QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* name : list)
        out << QString::fromLatin1(name);
    return out;
}

// Renders each role as "number=name" and sorts the strings, so the hash's iteration order does not
// matter. Qt::UserRole is 256, so 257 is the first user role.
QStringList sortedRoleNames(const QAbstractItemModel& model)
{
    QStringList out;
    const auto names = model.roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        out << QStringLiteral("%1=%2").arg(it.key()).arg(QString::fromLatin1(it.value()));
    out.sort();
    return out;
}
}

class TestListModels : public QObject
{
    Q_OBJECT
private slots:
    void init() { UiLanguage::setCurrent(UiLanguage::Kiril); }

    // Each row is a fresh model and its expected role table. The kitaab table has no 258, which
    // kitaabModel relies on.
    void roleTables_data()
    {
        QTest::addColumn<std::shared_ptr<QAbstractItemModel>>("model");
        QTest::addColumn<QStringList>("roles");
        QTest::addRow("kitaab") << std::shared_ptr<QAbstractItemModel>(new KitaabListModel)
                                << names({ "257=kitaabId", "259=arTitle", "260=uzTitlePlain", "261=baabCount",
                                       "262=orderNumber", "263=comment" });
        QTest::addRow("baab") << std::shared_ptr<QAbstractItemModel>(new BaabListModel)
                              << names({ "257=baabId", "258=arTitle", "259=uzTitlePlain", "260=hadithCount",
                                     "261=orderNumber" });
        QTest::addRow("hadith") << std::shared_ptr<QAbstractItemModel>(new HadithListModel)
                                << names({ "257=hadithId", "258=uzContent", "259=arContent", "260=isBookmarked",
                                       "261=orderNumber", "262=note" });
        QTest::addRow("search") << std::shared_ptr<QAbstractItemModel>(new SearchedHadithModel)
                                << names({ "257=hadithId", "258=hadithName", "259=baabId", "260=baabName",
                                       "261=baabOrder", "262=kitaabId", "263=kitaabName", "264=kitaabOrder" });
        QTest::addRow("bookmark") << std::shared_ptr<QAbstractItemModel>(new BookmarkListModel)
                                  << names({ "257=kitaabId", "258=kitaabName", "259=baabId", "260=hadithId",
                                         "261=hadith", "262=kitaabOrderNumber", "263=baabOrderNumber",
                                         "264=hadithOrderNumber", "265=isBookmarked", "266=note" });
        QTest::addRow("appendix") << std::shared_ptr<QAbstractItemModel>(new AppendixListModel)
                                  << names({ "257=appendixId", "258=title" });
        QTest::addRow("book introduction") << std::shared_ptr<QAbstractItemModel>(new BookMuqaddimaListModel)
                                           << names({ "257=muqaddimaId", "258=title" });
        QTest::addRow("intro") << std::shared_ptr<QAbstractItemModel>(new IntroItemListModel)
                               << names({ "257=orderNumber", "258=title" });
        QTest::addRow("news") << std::shared_ptr<QAbstractItemModel>(new NewsListModel)
                              << names({ "257=newsId", "258=title", "259=addOn", "260=expireOn" });
    }

    void roleTables()
    {
        QFETCH(std::shared_ptr<QAbstractItemModel>, model);
        QFETCH(QStringList, roles);
        // The expected list is sorted the same way as sortedRoleNames, so only the contents are
        // compared.
        roles.sort();
        QCOMPARE(sortedRoleNames(*model), roles);
    }

    void kitaabModel()
    {
        KitaabListModel model;
        // The tester checks the model's consistency on every change and reports any breach as a
        // QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(kitaabs());
        QCOMPARE(model.rowCount(), 2);
        // get with only a row returns the plain Uzbek title.
        QCOMPARE(model.get(0).toString(), QStringLiteral("Иймон китоби"));
        QCOMPARE(model.get(1, KitaabListModel::OrderNumberRole).toUInt(), 90u);
        // Qt::UserRole + 2 is 258, which is not in the kitaab role table.
        QVERIFY(!model.get(0, Qt::UserRole + 2).isValid()); // role 258 does not exist
        // Rows past either end, 2 and -1, give an invalid value, not a crash.
        QVERIFY(!model.get(2).isValid());
        QVERIFY(!model.get(-1).isValid());
        QCOMPARE(model.getIndexById(9), 1);
        // An unknown id gives -1 here, unlike HadithListModel, which gives 0.
        QCOMPARE(model.getIndexById(5), -1);
        QCOMPARE(model.getOrderNumberById(4), 40u);
        QCOMPARE(model.getOrderNumberById(5), 0u);
        // firstId is the id of row 0: 4 here, and 0 once the model is cleared.
        QCOMPARE(model.firstId(), 4u);
        QCOMPARE(model.data(model.index(0), KitaabListModel::CommentRole).toString(), QStringLiteral("<p>шарҳ</p>"));

        // Switching the language changes what the same row returns without setting the items
        // again.
        UiLanguage::setCurrent(UiLanguage::Latin);
        QCOMPARE(model.get(0).toString(), QStringLiteral("Iymon kitobi"));
        QCOMPARE(model.data(model.index(0), KitaabListModel::CommentRole).toString(), QStringLiteral("<p>шарҳ</p>"));
        model.clear();
        QCOMPARE(model.firstId(), 0u);
    }

    void hadithModel()
    {
        HadithListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(hadiths());
        const QModelIndex first = model.index(0);
        QCOMPARE(model.data(first, HadithListModel::UzContentRole).toString(), QStringLiteral("<p>Ҳадис матни</p>"));
        QCOMPARE(model.data(model.index(1), HadithListModel::IsBookmarkedRole).toBool(), true);
        QCOMPARE(model.getIndexById(8), 1);
        QCOMPARE(model.getIndexById(99), 0); // the hadith view scrolls to the top
        QCOMPARE(model.getIdByIindex(1), 8u);
        // Both -1 and 5 lie outside the two rows, so each gives id 0.
        QCOMPARE(model.getIdByIindex(-1), 0u);
        QCOMPARE(model.getIdByIindex(5), 0u);
        QCOMPARE(model.getOrderNumberById(7), 107u);
        UiLanguage::setCurrent(UiLanguage::Latin);
        QCOMPARE(model.data(first, HadithListModel::UzContentRole).toString(), QStringLiteral("<p>Hadis matni</p>"));
        QCOMPARE(model.data(first, HadithListModel::ArContentRole).toString(), QStringLiteral("قال"));
        // DisplayRole is not in the hadith role table, so no value is returned for it.
        QVERIFY(!model.data(first, Qt::DisplayRole).isValid());
    }

    // The ids are 3 and 5 and the order numbers are id + 1, 4 and 6. So getIndexById(4) finds
    // nothing, since 4 is only an order number.
    void baabModelLookups()
    {
        BaabListModel model;
        QList<Baab*> list;
        for (uint id : { 3u, 5u }) {
            auto* b = new Baab;
            b->setId(id);
            b->setOrderNumber(id + 1);
            b->setUzTitlePlain(QStringLiteral("Бобул"));
            list << b;
        }
        model.setItems(list);
        QCOMPARE(model.getUzTitleValue(1).toString(), QStringLiteral("Бобул"));
        QCOMPARE(model.getIndexById(4), -1);
        QCOMPARE(model.getIdByIndex(1), 5u);
        QCOMPARE(model.getIdByIndex(-3), 0u);
        QCOMPARE(model.getIdByIndex(7), 0u);
        QCOMPARE(model.getOrderNumberById(5), 6u);
        // Row 0 is id 3, whose order number is 4. Row 9 does not exist and gives 0.
        QCOMPARE(model.getOrderNumberByIndex(0), 4u);
        QCOMPARE(model.getOrderNumberByIndex(9), 0u);
    }

    void notifications()
    {
        KitaabListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.clear();
        QCOMPARE(removed.count(), 0); // nothing to remove, nothing said
        model.setItems(kitaabs());
        // Setting two kitaabs yields two rowsInserted and two dataChanged signals.
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(changed.count(), 2);
        model.setItems({});
        // Emptying a two-row model is a single rowsRemoved.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        // removeRows on the now empty model reports failure.
        QVERIFY(!model.removeRows(0, 1));
    }

    void searchPagesAppend()
    {
        SearchedHadithModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The second page is appended after the first, so id 11 sits at row 10 and the model has
        // 15 rows.
        model.appendItems(hits(1, 10));
        model.appendItems(hits(11, 5));
        QCOMPARE(model.rowCount(), 15);
        QCOMPARE(model.getIndexById(11), 10);
        QCOMPARE(model.getIndexById(99), -1);
        // Row 15 is one past the last row.
        QVERIFY(!model.get(15).isValid());
        UiLanguage::setCurrent(UiLanguage::Latin);
        // In Latin the markup survives and only the text inside it is converted.
        QCOMPARE(model.get(0).toString(), QStringLiteral("<b>sadaqa</b> haqida"));
        QCOMPARE(model.get(0, SearchedHadithModel::KitaabNameRole).toString(), QStringLiteral("Kitob"));
    }

    void titledModelsAndNewsConvert()
    {
        AppendixListModel appendices;
        auto* a = new Appendix;
        a->setId(3);
        a->setTitle(QStringLiteral("Луғат"));
        appendices.setItems({ a });
        NewsListModel news;
        auto* n = new NewsItem;
        n->setId(1);
        n->setTitle(QStringLiteral("Янгилик"));
        news.setItems({ n });
        UiLanguage::setCurrent(UiLanguage::Latin);
        QCOMPARE(
            appendices.data(appendices.index(0), AppendixListModel::TitleRole).toString(), QStringLiteral("Lug'at"));
        QCOMPARE(appendices.data(appendices.index(0), AppendixListModel::IdRole).toUInt(), 3u);
        QCOMPARE(news.data(news.index(0), NewsListModel::TitleRole).toString(), QStringLiteral("Yangilik"));
    }

    void newsDates_data()
    {
        // Input is hours since the Unix epoch; the output is day.month.year.
        QTest::addColumn<quint64>("hours");
        QTest::addColumn<QString>("text");
        QTest::addRow("epoch") << quint64(0) << QStringLiteral("01.01.1970");
        QTest::addRow("a day later") << quint64(24) << QStringLiteral("02.01.1970");
        // 17880 × 24 + 12 is 429132 hours, day 17880 plus half a day. Day 17880 after 1 January
        // 1970 is 15 December 2018.
        QTest::addRow("2026") << quint64(17880 * 24 + 12) << QStringLiteral("15.12.2018");
    }

    void newsDates()
    {
        QFETCH(quint64, hours);
        QFETCH(QString, text);
        // Pinning the time zone keeps the expected dates from depending on the machine running the
        // test.
        qputenv("TZ", "Asia/Tashkent");
        QCOMPARE(NewsListModel::formatHours(hours), text);
    }

    void bookmarkValue()
    {
        Bookmark bookmark;
        bookmark.setKitaabId(1);
        bookmark.setKitaabName(QStringLiteral("Китоб"));
        bookmark.setBaabId(2);
        bookmark.setHadithId(3);
        bookmark.setHadith(QStringLiteral("матн"));
        bookmark.setKitaabOrderNumber(4);
        bookmark.setBaabOrderNumber(5);
        bookmark.setHadithOrderNumber(6);
        BookmarkQML value(bookmark);
        // The copy must carry every field of the value it was copied from, checked on three of
        // them.
        const BookmarkQML copy(value);
        QCOMPARE(copy.property("kitaabName").toString(), QStringLiteral("Китоб"));
        QCOMPARE(copy.property("hadithOrderNumber").toUInt(), 6u);
        QCOMPARE(copy.property("baabId").toUInt(), 2u);
        QSignalSpy spy(&value, &BookmarkQML::kitaabIdChanged);
        // Setting kitaabId by name changes the value, yet the test expects no kitaabIdChanged
        // signal.
        value.setProperty("kitaabId", 9u);
        QCOMPARE(value.kitaabId(), 9u);
        QCOMPARE(spy.count(), 0);
    }
};

// Runs the tests with a QCoreApplication and no GUI application.
QTEST_GUILESS_MAIN(TestListModels)
#include "tst_listmodels.moc"
