/*
 * Parses a typed hadith address into one or three bounded positive numbers, and reports the first
 * problem found instead of a partial address.
 */
#include "hadithaddress.h"

#include <QStringList>

namespace {

// The value of a decimal digit in any of the three scripts, or -1.
int digitValue(QChar c)
{
    // Each script's digits are a contiguous block of ten code points, so subtracting the block's
    // first code point gives the value.
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 0x0660 && u <= 0x0669) // Arabic-Indic
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9) // Eastern Arabic-Indic (Persian, Urdu)
        return u - 0x06F0;
    return -1;
}

HadithAddress::Problem readNumber(const QString& part, quint32& value)
{
    const QString digits = part.trimmed();
    if (digits.isEmpty())
        return HadithAddress::Problem::NotANumber;
    quint64 number = 0;
    for (const QChar c : digits) {
        const int digit = digitValue(c);
        if (digit < 0)
            return HadithAddress::Problem::NotANumber;
        number = number * 10 + quint64(digit);
        // Checking after every digit keeps number at most 99999999 at this test, far inside
        // quint64. "10000000" is refused as TooLarge at its eighth digit.
        if (number > HadithAddress::largest)
            return HadithAddress::Problem::TooLarge;
    }
    // Leading zeros are accepted ("007" gives 7), but a number made only of zeros is Zero.
    if (number == 0)
        return HadithAddress::Problem::Zero;
    value = quint32(number);
    return HadithAddress::Problem::None;
}

} // namespace

HadithAddress HadithAddress::parse(const QString& typed)
{
    HadithAddress address;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return address;
    const QStringList parts = text.split(QLatin1Char(':'));
    // Two parts ("3:12") or four are WrongShape. An empty part, as in "3::5", passes this check
    // and then fails in readNumber as NotANumber.
    if (parts.size() != 1 && parts.size() != 3) {
        address.problem = Problem::WrongShape;
        return address;
    }
    quint32 numbers[3] = { 0, 0, 0 };
    for (int i = 0; i < parts.size(); ++i) {
        const Problem problem = readNumber(parts.at(i), numbers[i]);
        if (problem != Problem::None) {
            address.problem = problem;
            return address;
        }
    }
    if (parts.size() == 1) {
        address.hadith = numbers[0];
    } else {
        address.kitaab = numbers[0];
        address.baab = numbers[1];
        address.hadith = numbers[2];
    }
    address.problem = Problem::None;
    return address;
}
