// Session ids never reach a log file: logs name a session by a short tag
// that cannot be turned back into the id, yet tells two sessions apart.
#pragma once

#include <QString>
#include <QUrl>

// "s:" and the first 8 hex digits of the id's SHA-256; "none" for an empty id.
QString sessionTag(const QString& sessionId);
// A JSON answer with the values of "sessionID", "sessid" and "code" replaced by their tags.
QByteArray loggableBody(const QByteArray& body);
// The address with the value of a "sessionID" or "code" query item replaced by its tag.
QString loggableUrl(const QUrl& url);
