// A data location of this run only, removed at its end. The reader opens books
// from its own data folder and writes the search index into a book on its first
// open; ravsal-book works on copies placed here, so the files it was given are
// never changed.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QUuid>

class ScratchLocation
{
public:
    explicit ScratchLocation(const QString& prefix)
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces));
        m_location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    ~ScratchLocation()
    {
        if (!m_location.isEmpty())
            QDir(m_location).removeRecursively();
        QCoreApplication::setApplicationName(QStringLiteral("ravsal-book"));
    }
    ScratchLocation(const ScratchLocation&) = delete;
    ScratchLocation& operator=(const ScratchLocation&) = delete;

private:
    QString m_location;
};
