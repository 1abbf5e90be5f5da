// Numbers shared by QML and the network code: request kinds, alphabets and
// social sign-in providers.
#pragma once

#include <QObject>

class UrlConstants : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    enum UrlParams { URL_DOWNLOADMEDIA = 1, URL_NEWS = 2, URL_SOCIAL_LOGIN = 3 };
    Q_ENUM(UrlParams)
    enum Languages { KIRIL = 1, LATIN = 2, RUSSIAN = 3 };
    Q_ENUM(Languages)
    enum Login { LOGIN_FACEBOOK = 1, LOGIN_YANDEX = 2, LOGIN_GOOGLE = 3 };
    Q_ENUM(Login)
};
