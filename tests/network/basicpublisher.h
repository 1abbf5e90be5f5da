// A stand-in publisher that offers only the routes the reader has always used:
// sign-in, the two registrations and their SMS code, password recovery, the
// shelf, the book download, news, the social sign-in's state check and the
// purchase page that takes the session. Any other path gets a web server's
// "404 Not Found" page. The answers are canned: every login is free, every
// code right, and one priced book is on the shelf.
#pragma once

#include "cannedserver.h"

#include <QStringList>

class BasicPublisher : public CannedServer
{
public:
    static constexpr const char* session = "basic-session-1";
    static constexpr int pricedBook = 2;

    BasicPublisher()
        : CannedServer(Transport::Tls)
    {
        setFallback(notFound());
        set(QStringLiteral("/newapi/site/login"), 200,
            QByteArray(R"({"data":{"sessionID":")") + session + R"(","userID":77}})");
        for (const char* path : { "/newapi/site/register", "/newapi/site/registerphone", "/newapi/site/confirm",
                 "/newapi/site/forgotpassphone", "/newapi/site/confirmation", "/newapi/site/resetpassonphone" })
            set(QLatin1String(path), 200, statusList(0));
        set(QStringLiteral("/newapi/site/forgotpassword"), 200, R"({"data":{"status":[{"status":true,"msg":""}]}})");
        set(QStringLiteral("/newapi/ravsal"), 200,
            QStringLiteral(R"({"data":[{"ID":%1,"title":"Одоб ҳақида","purchased":0,"description":"Китоб",)"
                           R"("price":5000,"isready":1,"contents":"","db_version":1,"image":""}]})")
                .arg(pricedBook)
                .toUtf8());
        set(QStringLiteral("/newapi/news/latest"), 200, R"({"status":true,"msg":"","data":{"news":[]}})");
        set(QStringLiteral("/tarmix/newapi/checkstate"), 200, R"({"status":false,"msg":"kutilmoqda"})");
        Answer page;
        page.body = "<html><body>To'lov</body></html>";
        page.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html"));
        set(QStringLiteral("/newapi/site/payment"), page);
    }

    // The routes the reader asks for that this server does not know.
    static QStringList newerRoutes()
    {
        return { QStringLiteral("/newapi/site/checklogin"), QStringLiteral("/newapi/site/purchasecode"),
            QStringLiteral("/newapi/site/logout"), QStringLiteral("/newapi/site/resendcode"),
            QStringLiteral("/newapi/site/profile") };
    }

    static Answer notFound()
    {
        Answer page;
        page.status = 404;
        page.body = "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";
        page.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html"));
        return page;
    }

    static QByteArray statusList(int errcode)
    {
        return QStringLiteral(R"({"data":{"status":[{"errcode":%1,"msg":""}]}})").arg(errcode).toUtf8();
    }
};
