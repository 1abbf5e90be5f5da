// The night palette's setting: a stored choice wins over the desktop's colour
// scheme, no choice follows it, and the choice outlives a restart.
#include "colourscheme.h"
#include "dbmanager.h"
#include "manager.h"
#include "qmltypes.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTest>
#include <memory>

namespace {
// Builds a palette with only Window and WindowText set, dark or light, so that setting it as the
// application palette lets a test choose the desktop's colour scheme.
QPalette desktop(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x2A, 0x2A, 0x2E) : QColor(0xEF, 0xEF, 0xEF));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return palette;
}

// Reads a setting straight from the settings table rather than through preferences, so a test sees
// what was actually stored; a failed query yields a marker that matches no expected value, and the
// tests expect an empty string when no choice was stored.
QString storedSetting(const QString& key)
{
    DbManager db;
    QSqlRecord record;
    if (!db.execQuerySync(record, QStringLiteral("SELECT value FROM settings WHERE key = '%1'").arg(key)))
        return QStringLiteral("<unreadable>");
    return record.value(QStringLiteral("value")).toString();
}
}

class TestNightTheme : public QObject
{
    Q_OBJECT

    std::unique_ptr<Manager> m_manager;
    // The palette the application started with, restored after each test so that one test's
    // desktop palette cannot leak into the next.
    QPalette m_original;

private slots:
    void initTestCase()
    {
        registerQmlTypes();
        m_original = QGuiApplication::palette();
    }
    void init()
    {
        // Each test starts from an empty app data location before a Manager is built, so no stored
        // choice or database survives from an earlier test.
        TestSupport::freshAppDataLocation();
        m_manager = std::make_unique<Manager>();
    }
    void cleanup()
    {
        // The Manager goes first, then the palette is put back; init builds a new Manager for the
        // next test.
        m_manager.reset();
        QGuiApplication::setPalette(m_original);
    }

    void desktopSchemeFromTheWindowColour_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<bool>("dark");
        QTest::addRow("white") << QColor(Qt::white) << false;
        QTest::addRow("light grey") << QColor(0xEF, 0xEF, 0xEF) << false;
        QTest::addRow("near black") << QColor(0x1E, 0x1E, 0x1E) << true;
        QTest::addRow("dark blue") << QColor(0x20, 0x28, 0x40) << true;
        // An invalid QColor is expected to count as a light desktop, not a dark one.
        QTest::addRow("invalid") << QColor() << false;
    }
    void desktopSchemeFromTheWindowColour()
    {
        QFETCH(QColor, window);
        QFETCH(bool, dark);
        QCOMPARE(ColourScheme::isDarkDesktop(window), dark);
    }

    void withoutAStoredChoiceTheDesktopDecides_data()
    {
        QTest::addColumn<bool>("desktopDark");
        QTest::addRow("dark desktop") << true;
        QTest::addRow("light desktop") << false;
    }
    void withoutAStoredChoiceTheDesktopDecides()
    {
        QFETCH(bool, desktopDark);
        QGuiApplication::setPalette(desktop(desktopDark));
        // Only reading the theme must not store a choice: colour_theme stays empty afterwards.
        QCOMPARE(m_manager->preferences().isNightTheme(), desktopDark);
        QCOMPARE(storedSetting(QStringLiteral("colour_theme")), QString());
    }

    void theStoredChoiceWinsOverTheDesktop_data()
    {
        QTest::addColumn<bool>("night");
        QTest::addColumn<bool>("desktopDark");
        QTest::addRow("night on a light desktop") << true << false;
        QTest::addRow("day on a dark desktop") << false << true;
        // The rows where the choice matches the desktop still require updateNightTheme to succeed
        // and store it.
        QTest::addRow("night on a dark desktop") << true << true;
        QTest::addRow("day on a light desktop") << false << false;
    }
    void theStoredChoiceWinsOverTheDesktop()
    {
        QFETCH(bool, night);
        QFETCH(bool, desktopDark);
        QGuiApplication::setPalette(desktop(desktopDark));
        QVERIFY(m_manager->preferences().updateNightTheme(night));
        QCOMPARE(m_manager->preferences().isNightTheme(), night);
    }

    void theChoiceOutlivesARestartAndLeavesTheOtherSettings()
    {
        QVERIFY(m_manager->preferences().updateDefaultTextSize(4));
        QVERIFY(m_manager->preferences().updateDefaultLang(2));
        QGuiApplication::setPalette(desktop(false));
        QVERIFY(m_manager->preferences().updateNightTheme(true));
        // Destroying and rebuilding the Manager acts as a restart, so the night choice must now
        // come from the database and not from memory.
        m_manager.reset();
        m_manager = std::make_unique<Manager>();
        QVERIFY(m_manager->preferences().isNightTheme());
        // A night choice is stored as the text "night" under colour_theme.
        QCOMPARE(storedSetting(QStringLiteral("colour_theme")), QStringLiteral("night"));
        QCOMPARE(m_manager->preferences().getDefaultTextSize(), 4);
        QCOMPARE(m_manager->preferences().getDefaultLang(), 2);
        // After switching to day, a dark desktop no longer gives night: the stored day choice
        // wins.
        QVERIFY(m_manager->preferences().updateNightTheme(false));
        QGuiApplication::setPalette(desktop(true));
        QVERIFY(!m_manager->preferences().isNightTheme());
    }

    // A value this version does not know (written by a later one, say) is not
    // taken for a choice: the desktop decides.
    void anUnknownStoredValueFollowsTheDesktop()
    {
        {
            DbManager db;
            QList<QSqlRecord> records;
            // REPLACE inserts the colour_theme row or overwrites it, leaving a value the
            // preferences do not recognise; the enclosing block ends this DbManager's life before
            // the Manager reads.
            QVERIFY(db.execQuerySync(
                records, QStringLiteral("REPLACE INTO settings (key, value) VALUES ('colour_theme', 'sepia')")));
        }
        QGuiApplication::setPalette(desktop(true));
        QVERIFY(m_manager->preferences().isNightTheme());
        QGuiApplication::setPalette(desktop(false));
        QVERIFY(!m_manager->preferences().isNightTheme());
    }
};

QTEST_MAIN(TestNightTheme)
#include "tst_nighttheme.moc"
