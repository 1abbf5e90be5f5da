// Texts that come from the publisher's server (refusals, error messages) are
// written in Latin Uzbek; the reader shows them in its own alphabet. They end
// up in message boxes that read markup, so they are escaped (nothing the server
// writes can load a picture or make a link) and bounded to a sentence or two.
#pragma once

#include <QJsonObject>
#include <QString>

class QNetworkReply;

QString shownServerText(const QString& latinText);

// The seconds a "wait" answer asks for: "retry_after" in the answer (or in
// its status element), else the Retry-After header; 0 when neither says.
int retryAfterSeconds(const QJsonObject& answer, const QJsonObject& status, const QNetworkReply* reply);
