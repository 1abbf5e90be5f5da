/*
 * Holds the profile fields that a QML form edits, tells QML about each real change, and turns the
 * fields into a Profile row on save(). The setters made by the macro compare before they assign,
 * so writing the same value emits nothing. Copies take the field values but neither the parent nor
 * the database connection. Each object opens its own DbManager lazily in db() on its first save.
 * The debug stream prints only the id, name and surname.
 */
#include "profileqml.h"

ProfileQML::ProfileQML(QObject* parent)
    : QObject(parent)
{
}

// The copy has no parent, whatever parent the source had, and its m_db stays null until it saves
// for the first time.
ProfileQML::ProfileQML(const ProfileQML& other)
    : QObject(nullptr)
{
    copyFrom(other);
}

ProfileQML& ProfileQML::operator=(const ProfileQML& other)
{
    // Self-assignment is skipped; assignment keeps this object's own parent and database
    // connection.
    if (this != &other)
        copyFrom(other);
    return *this;
}

ProfileQML::~ProfileQML() = default;

// Copies every stored field except m_db, so two objects never share one DbManager.
void ProfileQML::copyFrom(const ProfileQML& other)
{
    m_userId = other.m_userId;
    m_login = other.m_login;
    m_sessionId = other.m_sessionId;
    m_name = other.m_name;
    m_surname = other.m_surname;
    m_cityId = other.m_cityId;
    m_city = other.m_city;
    m_regionId = other.m_regionId;
    m_phone = other.m_phone;
    m_password = other.m_password;
    m_isEmail = other.m_isEmail;
}

DbManager& ProfileQML::db()
{
    // The DbManager is created on the first call rather than in the constructor, so an object that
    // never saves opens no database.
    if (!m_db)
        m_db = std::make_unique<DbManager>();
    return *m_db;
}

// Only the id, login, session, name, surname, region id, city id and phone go into the Profile.
// The password, city name and isEmail stay out. The result is whatever saveProfile returns.
bool ProfileQML::save()
{
    Profile profile;
    profile.setId(m_userId);
    profile.setLogin(m_login);
    profile.setSessionId(m_sessionId);
    profile.setName(m_name);
    profile.setSurname(m_surname);
    // Profile's setters take int, so the qulonglong ids are cast down here.
    profile.setRegionId(int(m_regionId));
    profile.setCityId(int(m_cityId));
    profile.setPhone(m_phone);
    return db().saveProfile(profile);
}

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are a member's name and a type
#define PROFILE_SETTER(Name, member, Type, signal)                                                                     \
    void ProfileQML::set##Name(Type value)                                                                             \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit signal();                                                                                                 \
    }
// NOLINTEND(bugprone-macro-parentheses)

PROFILE_SETTER(UserId, m_userId, qulonglong, userIdChanged)
PROFILE_SETTER(Login, m_login, const QString&, loginChanged)
PROFILE_SETTER(SessionId, m_sessionId, const QString&, sessionIdChanged)
PROFILE_SETTER(Name, m_name, const QString&, nameChanged)
PROFILE_SETTER(Surname, m_surname, const QString&, surnameChanged)
PROFILE_SETTER(CityId, m_cityId, qulonglong, cityIdChanged)
PROFILE_SETTER(City, m_city, const QString&, cityChanged)
PROFILE_SETTER(RegionId, m_regionId, qulonglong, regionIdChanged)
PROFILE_SETTER(Phone, m_phone, const QString&, phoneChanged)
PROFILE_SETTER(Password, m_password, const QString&, passwordChanged)
PROFILE_SETTER(IsEmail, m_isEmail, bool, isEmailChanged)

QDebug operator<<(QDebug debug, const ProfileQML& profile)
{
    // QDebugStateSaver restores the stream's spacing when this returns, so the nospace() below
    // doesn't affect what the caller writes afterwards.
    QDebugStateSaver saver(debug);
    debug.nospace() << "Begin == ProfileQML object ==\n"
                    << "user id:" << profile.userId() << "\n"
                    << "name:" << profile.name() << "\n"
                    << "surname:" << profile.surname() << "\n"
                    << "End == ProfileQML object ==\n";
    return debug;
}
