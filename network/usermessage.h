// The user-facing message texts. The sources are translation keys in the
// context "UserMessage"; the installed catalogue gives the words shown.
#pragma once

#include <QObject>

// Each getter calls tr afresh, so its text follows whichever catalogue is installed at call time.
// Q_INVOKABLE lets QML call the same getters as the C++ code.
class UserMessage : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // SyncFailure's client kind is shown with this text.
    Q_INVOKABLE QString clientError() const { return tr("Dasturda xatolik yuz berdi"); }
    Q_INVOKABLE QString serverError() const { return tr("Serverda xatolik yuz berdi"); }
    Q_INVOKABLE QString notfilledError() const { return tr("Hamma maydonlarni to'ldiring"); }
    Q_INVOKABLE QString userExistsError() const { return tr("Bunday foydalanuvchi tarmoqda mavjud"); }
    Q_INVOKABLE QString notEqualPasswordError() const { return tr("Parollar mos emas"); }
    Q_INVOKABLE QString authenticationError() const { return tr("Login yoki parol xato"); }
    Q_INVOKABLE QString smsSentInfo() const { return tr("Telefon raqamingizga sms yuborildi"); }
    Q_INVOKABLE QString smsCodeError() const { return tr("SMS kod xato"); }
    Q_INVOKABLE QString userBlocked() const { return tr("Foydalanuvchi bloklangan"); }
    // internetError and timeoutError share one source text in this context, so a single catalogue
    // entry translates both.
    Q_INVOKABLE QString internetError() const { return tr("Интернетга уланганмисиз? Текшириб кўринг."); }
    Q_INVOKABLE QString serverUnreachable() const
    {
        // SyncFailure's unreachable kind is shown with this text, and its internet kind with
        // internetError.
        return tr("Ношир сервери ҳозир жавоб бермаяпти. Интернет ишлаяпти: бироздан сўнг қайта уриниб кўринг.");
    }
    Q_INVOKABLE QString timeoutError() const { return tr("Интернетга уланганмисиз? Текшириб кўринг."); }
    Q_INVOKABLE QString passwordSent2Email() const { return tr("Kerakli ma'lumotlar email adresingizga jo'natildi"); }
    Q_INVOKABLE QString smsSent2Mobile() const { return tr("Mobil telefoningizga SMS yuborildi"); }
    Q_INVOKABLE QString unknownError() const { return tr("Xatolik yuz berdi"); }
    Q_INVOKABLE QString userNotFound() const { return tr("Bunday emailli foydalanuvchi topilmadi"); }
    // SyncFailure's session kind is shown with this text.
    Q_INVOKABLE QString sessionExpired() const { return tr("Сессия муддати тугади. Илтимос, қайта киринг."); }
    Q_INVOKABLE QString invalidLogin() const { return tr("Телефон рақами ёки электрон манзил нотўғри"); }
    Q_INVOKABLE QString noPendingRegistration() const
    {
        return tr("Бу рақам учун тасдиқланадиган рўйхатдан ўтиш йўқ. Қайта рўйхатдан ўтинг.");
    }
    // A server without the route for a new code: registering again sends one.
    Q_INVOKABLE QString cannotResendCode() const
    {
        return tr("Сервер СМС кодни қайта юбора олмайди. Код келмаган бўлса, орқага қайтиб, рўйхатдан қайта ўтинг.");
    }
    Q_INVOKABLE QString termsNotAccepted() const
    {
        return tr("Рўйхатдан ўтиш учун хизмат кўрсатиш шартларига розилигингизни белгиланг.");
    }
    // A wait the server asks for, in whole minutes or seconds.
    Q_INVOKABLE QString waitDuration(int seconds) const
    {
        // Under a minute the wait shows seconds, at least 1, so 0 reads as 1 second. From 60 on,
        // minutes are rounded up: 60 gives 1, 61 gives 2 and 119 gives 2.
        if (seconds < 60)
            return tr("%1 сония").arg(qMax(seconds, 1));
        return tr("%1 дақиқа").arg((seconds + 59) / 60);
    }
    Q_INVOKABLE QString tooManySignIns(int seconds) const
    {
        // The duration from waitDuration fills %1 after the sentence is translated, so every
        // translation must keep %1 where the wait belongs.
        return tr("Кириш уринишлари жуда кўп бўлди. %1дан сўнг қайта уриниб кўринг.").arg(waitDuration(seconds));
    }
    Q_INVOKABLE QString smsTooSoon(int seconds) const
    {
        // The same rounding applies here: a wait of 90 seconds reads as 2 minutes.
        return tr("СМС яқинда юборилган. Янги кодни %1дан сўнг сўраш мумкин.").arg(waitDuration(seconds));
    }
    Q_INVOKABLE QString recoverInfoSent() const
    {
        // The text for a recovery message sent to the user's email, shown through the same tr
        // lookup as every other getter.
        return tr("Parolni tiklash haqidagi ma'lumot foydalanuvchi emailiga muvaffaqiyatli jo`natildi");
    }
};
