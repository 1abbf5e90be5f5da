// "ravsal-book inspect": what the reader would show of a book database.
#pragma once

#include <QStringList>

namespace inspectcommand {

QString summary();
QString usage();
int run(const QStringList& arguments);

} // namespace inspectcommand
