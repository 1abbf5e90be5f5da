// Writes encrypted book databases and the intro database from their readable
// form. The file appears only when it is complete: it is written beside the
// target and renamed over it at the end, so a failure loses nothing.
#pragma once

#include "booksource.h"

#include <QByteArray>
#include <QString>

bool writeBookDatabase(const QString& path, const QByteArray& hexKey, const BookSource& book, QString& error);
// "muqaddima.db": the table ravsal_muqaddima only.
bool writeIntroDatabase(
    const QString& path, const QByteArray& hexKey, const QList<BookSource::Titled>& articles, QString& error);
