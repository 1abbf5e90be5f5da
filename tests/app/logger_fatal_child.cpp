// Logs a fatal message into the folder given as the first argument.
#include "logger.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Logger::setLogFolderForTesting(QCoreApplication::arguments().value(1));
    Logger::install(Logger::Client);
    QMessageLogger(nullptr, 0, "main", "Manager").fatal("the end");
    return 0;
}
