// Builds every request to the publisher's API, classifies transport and HTTP
// errors, reads the JSON answers and writes the results into the worker
// thread's own connection to the application database. Lives on the network
// thread; a request's outcome goes to its answer, the error classes, the
// download and the sync leave as the signals below.
#pragma once

#include "apirequest.h"
#include "bookinstall.h"
#include "dbmanager.h"
#include "imagedownloader.h"
#include "profile.h"
#include "syncitem.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QUrlQuery>
#include <QVariantMap>

class QJsonArray;
class QNetworkAccessManager;

class NetworkManager : public QObject
{
    Q_OBJECT
public:
    explicit NetworkManager(QObject* parent = nullptr);
    ~NetworkManager() override;

    // How long an API request may take before it is aborted (30 s).
    void setRequestTimeout(int ms) { m_requestTimeout = ms; }
    // The social sign-in poll: first check, the wait between checks and the number of checks.
    void setSocialLoginPolling(int firstDelayMs, int retryDelayMs, int maxAttempts);
    // The state token of the running social sign-in.
    QString socialLoginState() const { return m_socialState; }
    int activeRequestCount() const { return m_activeRequests.size(); }

    // Sends a request described elsewhere (a feature object, through
    // NetworkTaskWorker::ask); its outcome goes to answer, once. The
    // interpretation runs here, on the network thread, and reads only the answer.
    void sendAsked(ApiRequest request, const ApiAnswerFunction& answered);

    // The account's, the shelf's and the news requests. Each calls its answer
    // once, when it ends (the outcome: ok, the refusal's text, the data), on
    // this thread; NetworkTaskWorker::ask carries it to the feature that asked.
    // Those that change this thread's state are described here: the sign-ins
    // store the profile through this connection, the shelf and the news store
    // what they bring, the social sign-in polls.
    using Answer = ApiAnswerFunction;

    // ok: signed in, the profile stored.
    void requestUserLogin(const QString& login, const QString& password, const Answer& answered);
    // By e-mail when params holds "is_email", else by phone.
    void requestUserRegistration(const QVariantMap& params, const Answer& answered);
    void requestUserRegistrationByEmail(const QVariantMap& params, const Answer& answered);
    // ok: the code is sent. A taken number's refusal says so in its data (registrationRefused, true):
    // the registration page tells it, not the code page.
    void requestUserRegistrationByPhone(const QVariantMap& params, const Answer& answered);
    void requestConfirmCode(const QString& phoneNumber, const QString& code, const Answer& answered);
    void requestResendCode(const QString& phoneNumber, const Answer& answered);
    // ok: the registration may go on (the login is free, or the server could not say).
    void requestCheckLogin(const QString& login, const Answer& answered);
    // Ends the session on the server too; best effort, nothing waits for it.
    void requestServerSignOut(const QString& sessionId);
    // A one-time code for the purchase page of a book; ok with the page's address
    // in data "address" (the page with the session, where the server offers no codes).
    void requestPurchasePage(uint bookId, bool latin, const Answer& answered);
    void requestRecoverEPass(const QString& login, const Answer& answered);
    void requestRecoverMPass(const QString& login, const Answer& answered);
    void requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code, const Answer& answered);
    void requestResetMPass(const QString& phoneNumber, const QString& password, const Answer& answered);
    // quiet: a refresh the user does not wait for (a purchase being paid); its
    // failures are logged, not shown.
    void requestBookList(bool quiet, const Answer& answered);
    void requestNews(const Answer& answered);
    // Opens the provider's page, then polls the state check; ok: signed in, the
    // profile stored. An unknown provider is refused at once (interim) and the poll still runs.
    void requestSocialLogin(int socialType, const Answer& answered);

public slots:
    void requestMediaDownload(uint mediaId);
    // Aborts the book's transfer if it is the one running; its end is bookDownloadFinished(false).
    void cancelMediaDownload(uint bookId);
    // A UrlParams value, or 0 for every registered request.
    void networkAbort(int urlName);
    // Sends this computer's bookmark, note and place changes and takes the
    // account's others, page by page, until both sides are even. Quiet: the
    // outcome is syncFinished or syncFailed, never an error message. Asked for
    // while one runs, another follows it.
    void requestSync();

signals:
    // The server no longer knows the stored session: the profile is gone, the books stay.
    void sessionExpired();
    void downloadImageFinished(uint bookId);
    // A book download, each signal naming its book: its outcome once the install
    // has ended (the new book in place with its key stored, or the old one kept),
    // its progress (0..100, or -1 while the size is not known) and the reason of a
    // failure (before its outcome). A stream with a queue behind it (Downloads), so
    // signals, not one answer.
    void bookDownloadFinished(uint bookId, bool success);
    void bookDownloadProgress(uint bookId, int percent);
    void bookDownloadFailed(uint bookId, const QString& reason);
    // All of the book's bytes are in; its search index is being built before it
    // is installed (a second or two for a full-size book; other requests go on).
    void bookPreparing(uint bookId);

    void syncStarted();
    // Bookmarks, notes or places shown here changed in the sync just ended (before syncFinished or syncFailed).
    void syncShownDataChanged();
    void syncFinished();
    // Why, as a kind (SyncFailure::text tells it when shown); nothing of what was kept here is lost.
    void syncFailed(const QString& reason);

    void authenticationRequired();
    void userBlocked();
    void clientError();
    void serverError();
    void unknownError();
    void timeoutError();
    void internetError();
    // The network works, the publisher's server does not answer.
    void serverUnreachable();

private slots:
    void onSslErrors(const QList<QSslError>& errors);
    void onError(QNetworkReply::NetworkError errorCode);
    void onReadyRead();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onDownloadMediaFinished();

private:
    // A book download goes over a connection of its own, opened for it and closed
    // after it. Qt hands the form body to the socket after the headers, so on a
    // connection kept open since an earlier answer the body waits for the server's
    // delayed acknowledgement (40 ms and more); a fresh connection costs less.
    enum class Connection { Shared, OwnForThisRequest };
    QString url(const QString& path) const;

    // Issues a described request; handleReply finishes it.
    QNetworkReply* send(const ApiRequest& request);
    void handleReply(QNetworkReply* reply);

    // The transport: form-encoded POST or GET with "Accept: application/json",
    // the error slots connected, a Timeout unless withTimeout is false.
    QNetworkReply* post(const QUrl& url, const QUrlQuery& fields, bool plusEscaped, bool withTimeout = true,
        Connection connection = Connection::Shared);
    QNetworkReply* get(QUrl url, const QUrlQuery& query);
    void connectReply(QNetworkReply* reply, bool withTimeout);

    // Parses the body; on a parse error logs it and returns false.
    bool parse(const QByteArray& body, QJsonDocument& document) const;
    // Releases the reply and forgets it in the active-request table.
    void release(QNetworkReply* reply);

    // The fields that tell the server which program asks.
    static void addOsField(QUrlQuery& fields);
    static void addClientFields(QUrlQuery& fields);
    // Both registrations send the same account fields.
    static QUrlQuery registrationFields(const QVariantMap& params);
    // The interpretation of a status-list answer: errcode 0 is success; any other
    // is refused with the text its table gives, or otherwise's.
    static ApiRequest::Interpretation statusOutcome(Refusals refusals, Refusal otherwise);
    // The wait a "too many" answer asks for; a minute when it does not say.
    static int waitOf(const ApiAnswer& answer);
    // A request of a signed-in user answered 401: the stored session is dropped.
    void endExpiredSession(const char* logContext);

    // The signed-in user replaces whoever was stored: one profile row.
    bool storeSignedInProfile();
    // Stores the books of a book-list answer and fetches covers not yet stored.
    void storeBookList(const QJsonArray& list, const char* logContext);
    // One check of the social sign-in's state; the poll's answer goes from check to check.
    void checkSocialLoginState(const Answer& answered);
    std::optional<bool> interpretSocialLoginState(const ApiAnswer& answer, const Answer& answered);
    // A prepared download is installed, or a failed one given up; then the
    // download's finished signals.
    void onBookPrepared(quint32 bookId, bool prepared, const QString& error);
    void endInstall(uint bookId, bool installed);
    void retrySocialLoginCheck(const Answer& answered);

    // One exchange of a sync; the next page follows from its answer.
    void sendSyncExchange(quint64 userId, const QString& sessionId, const QList<PendingChange>& changes);
    void finishSync(bool ok, const QString& reason = {});

    bool m_syncRunning = false;
    bool m_syncAgain = false;
    bool m_syncChangedLocal = false;
    int m_syncRounds = 0;

    QNetworkAccessManager* m_accessManager;
    QNetworkAccessManager* m_downloadAccessManager;
    ImageDownloader m_imageDownloader;
    DbManager m_dbManager;
    Profile m_profile;
    QFile m_downloadFile;
    // Downloads whose index is being built, with the key and version to store;
    // and books asked for again meanwhile, downloaded when their install ends.
    struct PendingInstall
    {
        QByteArray key;
        quint32 version = 0;
    };
    QHash<uint, PendingInstall> m_installs;
    QList<uint> m_downloadsAfterInstall;
    BookPreparation m_bookPreparation;
    QHash<int, QNetworkReply*> m_activeRequests;
    // The description of every request whose answer is still to come.
    QHash<QNetworkReply*, ApiRequest> m_pending;
    int m_socialAttempts = 0;
    bool m_socialStop = false;
    QString m_socialState;

    int m_requestTimeout = 30000;
    int m_socialFirstDelay = 5000;
    int m_socialRetryDelay = 2000;
    int m_socialMaxAttempts = 60;
};
