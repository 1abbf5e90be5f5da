// The registration form's data as QML fills it; save() stores it as the profile.
#pragma once

#include "dbmanager.h"

#include <QDebug>
#include <QObject>
#include <memory>

// Every property has a NOTIFY signal that only its setter emits, and only when the value really
// changes, so QML bindings update once for each distinct value.
class ProfileQML : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qulonglong userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(QString login READ login WRITE setLogin NOTIFY loginChanged)
    Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY sessionIdChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString surname READ surname WRITE setSurname NOTIFY surnameChanged)
    Q_PROPERTY(qulonglong cityId READ cityId WRITE setCityId NOTIFY cityIdChanged)
    Q_PROPERTY(qulonglong regionId READ regionId WRITE setRegionId NOTIFY regionIdChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(bool isEmail READ isEmail WRITE setIsEmail NOTIFY isEmailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY cityChanged)
public:
    explicit ProfileQML(QObject* parent = nullptr);
    // QObject itself can't be copied. These copy the field values so the type can be passed by
    // value, while the parent and signal connections stay with each object.
    ProfileQML(const ProfileQML& other);
    ProfileQML& operator=(const ProfileQML& other);
    ~ProfileQML() override;

    // Stores the signed-in user's profile (the password is not stored).
    Q_INVOKABLE bool save();

    qulonglong userId() const { return m_userId; }
    QString login() const { return m_login; }
    QString sessionId() const { return m_sessionId; }
    QString name() const { return m_name; }
    QString surname() const { return m_surname; }
    qulonglong cityId() const { return m_cityId; }
    QString city() const { return m_city; }
    qulonglong regionId() const { return m_regionId; }
    QString phone() const { return m_phone; }
    QString password() const { return m_password; }
    bool isEmail() const { return m_isEmail; }

    // Each setter returns early on an equal value, so writing the same value again fires no
    // signal.
    void setUserId(qulonglong value);
    void setLogin(const QString& value);
    void setSessionId(const QString& value);
    void setName(const QString& value);
    void setSurname(const QString& value);
    void setCityId(qulonglong value);
    void setCity(const QString& value);
    void setRegionId(qulonglong value);
    void setPhone(const QString& value);
    void setPassword(const QString& value);
    void setIsEmail(bool value);

signals:
    void userIdChanged();
    void loginChanged();
    void sessionIdChanged();
    void nameChanged();
    void surnameChanged();
    void cityIdChanged();
    void regionIdChanged();
    void phoneChanged();
    void isEmailChanged();
    void passwordChanged();
    void cityChanged();

private:
    void copyFrom(const ProfileQML& other);
    // Creates m_db on demand; save() reaches the database only through it.
    DbManager& db();

    // The ids start at 0 until QML sets them, and save() writes whatever they hold at that moment.
    quint64 m_userId = 0;
    QString m_login;
    QString m_sessionId;
    QString m_name;
    QString m_surname;
    quint64 m_cityId = 0;
    QString m_city;
    quint64 m_regionId = 0;
    QString m_phone;
    QString m_password;
    bool m_isEmail = false;
    // Opened on first save, on the thread that saves.
    std::unique_ptr<DbManager> m_db;
};

// Declared outside the class and prints through the public getters only.
QDebug operator<<(QDebug debug, const ProfileQML& profile);
