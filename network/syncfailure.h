// Why a sync failed, kept as a kind rather than as words: the drawer tells it
// in the alphabet the reader has when it is shown, not the one it had when the
// sync failed. The kinds are "client", "server", "unreachable", "internet",
// "session", and "said:" followed by the server's own words as it wrote them.
#pragma once

#include <QString>

namespace SyncFailure {

QString client();
QString server();
QString unreachable();
QString internet();
QString session();
// The server's own words (Latin, as it writes them); none is the server's error.
QString said(const QString& serverWords);

// The kind in the reader's words and current alphabet; an unknown kind is told as it is.
QString text(const QString& kind);

} // namespace SyncFailure
