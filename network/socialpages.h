// The address of a provider's sign-in page for a social sign-in. The
// production reader opens the providers' own pages; a reader pointed at
// another server opens the same paths on that server, where a test or demo
// provider answers.
#pragma once

#include <QUrl>

class ServerConfig;

// An invalid URL for a type that is no UrlConstants::Login value.
QUrl socialSignInPage(int socialType, const QString& state, const ServerConfig& config);
// The 16-character state token: a new UUID without "-", "{" and "}".
QString newSocialState();
