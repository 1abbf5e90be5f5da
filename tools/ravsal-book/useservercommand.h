// "ravsal-book use-server": points the reader of the user who runs it at a
// publisher server through its settings, so that every start keeps it.
#pragma once

#include <QStringList>

namespace useservercommand {

QString summary();
QString usage();
int run(const QStringList& arguments);

} // namespace useservercommand
