/*
 * Registers each C++ type that QML uses under its own import module, version 1.0, plus a singleton
 * that carries the server's API base.
 */
#include "qmltypes.h"
#include "baabqml.h"
#include "bookmarkqml.h"
#include "bookqml.h"
#include "downloads.h"
#include "profileqml.h"
#include "serverconfig.h"
#include "urlconstants.h"
#include "usermessage.h"

#include <QtQml>

void registerQmlTypes()
{
    qmlRegisterType<UserMessage>("usermessage", 1, 0, "UserMessage");
    qmlRegisterType<ProfileQML>("profileqml", 1, 0, "ProfileQML");
    qmlRegisterType<BaabQML>("baabqml", 1, 0, "BaabQML");
    qmlRegisterType<BookmarkQML>("bookmarkqml", 1, 0, "BookmarkQML");
    qmlRegisterType<BookQml>("bookqml", 1, 0, "BookQml");
    // Registers the pointer type with the meta-object system so BookQml pointers can pass through
    // signals and QVariant.
    qRegisterMetaType<BookQml*>("BookQml *");
    qmlRegisterType<UrlConstants>("urlconstants", 1, 0, "UrlConstants");
    // QML may name this type but cannot instantiate it; an attempt fails with the given message.
    qmlRegisterUncreatableType<Downloads>(
        "downloads", 1, 0, "Downloads", QStringLiteral("the reader's downloads are made once"));
    // The API base of this run's server: the pages build the purchase and
    // terms addresses under it.
    qmlRegisterSingletonType("serverpages", 1, 0, "ServerPages", [](QQmlEngine*, QJSEngine* js) -> QJSValue {
        QJSValue pages = js->newObject();
        // Read when the singleton is first requested, so ServerConfig must hold this run's server
        // by then.
        pages.setProperty(QStringLiteral("apiBase"), ServerConfig::current().apiBase());
        return pages;
    });
}
