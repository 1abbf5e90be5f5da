// "ravsal-book install-demo": puts two demo books on the reader's shelf and the
// intro template into its installation folder, so the reader has something to
// show without the publisher's server.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace installdemocommand {

QString summary();
QString usage();
int run(const QStringList& arguments);

// The fixed key of demo book `id` (1 hand-made, 2 full size): 64 hexadecimal digits.
QByteArray demoKey(quint32 id);

} // namespace installdemocommand
