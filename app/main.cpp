// Entry point of the reader: application identity, fonts, the object graph,
// the log handler, the splash screen and then the main QML page.
#include "applogging.h"
#include "fonts.h"
#include "logger.h"
#include "logmacros.h"
#include "manager.h"
#include "programversion.h"
#include "qmltypes.h"
#include "scenegraphbackend.h"
#include "serverconfig.h"
#include "updatedrill.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto* app = new QApplication(argc, argv);

    QCoreApplication::setApplicationVersion(ProgramVersion::text());
    qDebug() << "+=+" << QCoreApplication::applicationVersion();
    QCoreApplication::setOrganizationName(QStringLiteral("Vadrix"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vadrix.uz"));
    QCoreApplication::setApplicationName(QStringLiteral("Ravsal"));

    // "--server URL" and "--ca-file FILE", or the same keys in the configuration
    // file, point the reader at another server and trust one more authority.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
        QCoreApplication::applicationName());
    ServerConfig::setCurrent(ServerConfig::fromSettingsAndArguments(settings, QCoreApplication::arguments()));

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/resources/images/icon.ico")));
    QCoreApplication::processEvents();

    // Before the first Qt Quick window: without OpenGL the software renderer draws.
    const bool softwareScene = SceneGraphBackend::chooseForThisMachine();

    registerApplicationFonts();
    registerQmlTypes();
    auto* font = new QFont(QStringLiteral("Montserrat"));
    QApplication::setFont(*font);

    auto* engine = new QQmlApplicationEngine;
    auto* manager = new Manager;
    manager->setEngine(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("manager"), manager);

    Logger::install(Logger::Client);
    lInfo(managerLog).noquote() << "Ravsal" << ProgramVersion::text() << "started";
    UpdateDrill::arm(manager, engine);
    if (softwareScene)
        lWarning(managerLog) << "No OpenGL context can be created here; Qt Quick draws with its software renderer";

    auto* splash = new QSplashScreen(QPixmap());
    auto* pixmap = new QPixmap(QPixmap(QStringLiteral(":/images/resources/images/splash_screen.png"))
                                   .scaled(640, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    splash->setPixmap(*pixmap);
    splash->show();

    QTimer::singleShot(1000, splash, &QWidget::close);
    QTimer::singleShot(1000, engine, [engine] { engine->load(QUrl(QStringLiteral("qrc:/src/qml/MainPage.qml"))); });

    const int exitCode = QApplication::exec();

    delete pixmap;
    delete splash;
    // The window goes before the objects its bindings read: the other way round,
    // every binding still alive read null as the pages went ("TypeError ... of null").
    delete engine;
    delete manager;
    delete font;
    delete app;
    return exitCode;
}
