#include "uzcyr2lat.h"

#include "textbuffer.h"
#include "wordchars.h"

using namespace translit;

namespace {

struct Pair
{
    const char16_t* from;
    const char16_t* to;
};

// Table C: letters and letter pairs; capital Ё Ч Ш Ю Я and every Ц, ц, Е, е are left to the case rules.
const Pair letterTable[] = {
    { u"ЕЪ", u"Eʼ" },
    { u"Еъ", u"Eʼ" },
    { u"еъ", u"eʼ" },
    { u"СҲ", u"SʼH" },
    { u"Сҳ", u"Sʼh" },
    { u"сҳ", u"sʼh" },
    { u"ЬЕ", u"YE" },
    { u"ье", u"ye" },
    { u"ЬЁ", u"YO" },
    { u"ьё", u"yo" },
    { u"ЪЕ", u"YE" },
    { u"ъе", u"ye" },
    { u"ЪЁ", u"YO" },
    { u"ъё", u"yo" },
    { u"А", u"A" },
    { u"а", u"a" },
    { u"Б", u"B" },
    { u"б", u"b" },
    { u"В", u"V" },
    { u"в", u"v" },
    { u"Г", u"G" },
    { u"г", u"g" },
    { u"Д", u"D" },
    { u"д", u"d" },
    { u"ё", u"yo" },
    { u"Ж", u"J" },
    { u"ж", u"j" },
    { u"З", u"Z" },
    { u"з", u"z" },
    { u"И", u"I" },
    { u"и", u"i" },
    { u"Й", u"Y" },
    { u"й", u"y" },
    { u"К", u"K" },
    { u"к", u"k" },
    { u"Л", u"L" },
    { u"л", u"l" },
    { u"М", u"M" },
    { u"м", u"m" },
    { u"Н", u"N" },
    { u"н", u"n" },
    { u"О", u"O" },
    { u"о", u"o" },
    { u"П", u"P" },
    { u"п", u"p" },
    { u"Р", u"R" },
    { u"р", u"r" },
    { u"С", u"S" },
    { u"с", u"s" },
    { u"Т", u"T" },
    { u"т", u"t" },
    { u"У", u"U" },
    { u"у", u"u" },
    { u"Ф", u"F" },
    { u"ф", u"f" },
    { u"Х", u"X" },
    { u"х", u"x" },
    { u"ч", u"ch" },
    { u"ш", u"sh" },
    { u"Э", u"E" },
    { u"э", u"e" },
    { u"ю", u"yu" },
    { u"я", u"ya" },
    { u"Ў", u"Oʻ" },
    { u"ў", u"oʻ" },
    { u"Қ", u"Q" },
    { u"қ", u"q" },
    { u"Ғ", u"Gʻ" },
    { u"ғ", u"gʻ" },
    { u"Ҳ", u"H" },
    { u"ҳ", u"h" },
    { u"Ъ", u"ʼ" },
    { u"ъ", u"ʼ" },
    { u"Ь", u"" },
    { u"ь", u"" },
};

QStringList column(bool target)
{
    QStringList list;
    for (const Pair& p : letterTable)
        list.append(QString::fromUtf16(target ? p.to : p.from));
    return list;
}

// Letters whose spelling depends on their neighbours, in the order their rules run. A rule sees the
// neighbours of earlier kinds already in Latin and those of later kinds still in Cyrillic.
enum Kind : quint8 {
    Plain,
    CapitalYo, // Ё
    CapitalChe, // Ч
    CapitalSha, // Ш
    CapitalYu, // Ю
    CapitalYa, // Я
    CapitalTse, // Ц
    SmallTse, // ц
    CapitalYe, // Е
    SmallYe, // е
    Mark, // apostrophe variants, merged into one ASCII apostrophe at the very end
};

Kind kindOf(char16_t c)
{
    switch (c) {
    case u'\u0401':
        return CapitalYo;
    case u'\u0427':
        return CapitalChe;
    case u'\u0428':
        return CapitalSha;
    case u'\u042E':
        return CapitalYu;
    case u'\u042F':
        return CapitalYa;
    case u'\u0426':
        return CapitalTse;
    case u'\u0446':
        return SmallTse;
    case u'\u0415':
        return CapitalYe;
    case u'\u0435':
        return SmallYe;
    case u'\u02BB':
    case u'\u2019':
    case u'\'':
    case u'`':
    case u'\u2018':
        return Mark;
    default:
        return Plain;
    }
}

bool isCased(Kind k)
{
    return k != Plain && k != Mark;
}

// A capital beside Ё, Ч, Ш, Ю or Я (the rule of kind k): a Latin one, or a Cyrillic capital whose own
// rule comes later and so is still unconverted here. Counting only Latin ones turned all-capital words
// into mixed ones ("ЁШЛАР" read "YoSHLAR").
bool countsAsCapital(char16_t c, Kind k)
{
    if (isAsciiUpper(c))
        return true;
    const Kind other = kindOf(c);
    return other > k && (other <= CapitalTse || other == CapitalYe);
}

// First character of the Latin spelling; its case does not depend on the neighbours.
char16_t firstLatin(Kind k)
{
    switch (k) {
    case CapitalChe:
        return u'C';
    case CapitalSha:
    case CapitalTse:
        return u'S';
    case SmallTse:
        return u's';
    case SmallYe:
        return u'y';
    default:
        return u'Y';
    }
}

bool isCapitalVowelBeforeTse(char16_t c)
{
    return c == u'A' || c == u'O' || c == u'U' || c == u'\u0415' || c == u'I';
}

bool isSmallVowelBeforeTse(char16_t c)
{
    return c == u'a' || c == u'o' || c == u'u' || c == u'\u0435' || c == u'i';
}

bool isCapitalLatinVowel(char16_t c)
{
    return c == u'A' || c == u'O' || c == u'U' || c == u'E' || c == u'I';
}

bool isSmallLatinVowel(char16_t c)
{
    return c == u'a' || c == u'o' || c == u'u' || c == u'e' || c == u'i';
}

} // namespace

UzCyr2Lat::UzCyr2Lat()
    : m_cyrSequences(column(false))
    , m_latSequences(column(true))
    , m_letters(m_cyrSequences, m_latSequences)
{
}

UzCyr2Lat::~UzCyr2Lat() = default;

QString UzCyr2Lat::transliterate(const QString& text) const
{
    const int n = text.size();
    if (n == 0)
        return text;
    const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
    TextBuffer letters(m_letters.maxOutput(n));
    const int m = convertLetters(in, n, letters.data());
    TextBuffer result(2 * m);
    const int length = applyCaseRules(letters.data(), m, result.data());
    return finishText(text, result.data(), length);
}

// Quotes (steps 1 and 2) and table C (step 3). The quote rewrites only pair quote characters and the letter
// table never touches them, so both are decided in the same scan.
int UzCyr2Lat::convertLetters(const char16_t* in, int n, char16_t* out) const
{
    int openQuote = -1; // input index of a straight quote waiting for its partner
    char16_t* openQuoteOut = nullptr;
    int openGuillemet = -1;
    char16_t* openGuillemetOut = nullptr;
    auto other = [&](char16_t c, int i, char16_t*& o) {
        if (c == u'"') {
            if (openQuote >= 0 && i > openQuote + 1) {
                *openQuoteOut = u'\u201C';
                *o++ = u'\u201D';
                openQuote = -1;
                return;
            }
            // An empty pair "" matches nothing; its second quote may open the next pair.
            openQuote = i;
            openQuoteOut = o;
        } else if (c == u'\u00AB') {
            if (openGuillemet < 0) {
                openGuillemet = i;
                openGuillemetOut = o;
            }
        } else if (c == u'\u00BB' && openGuillemet >= 0) {
            const bool empty = i == openGuillemet + 1;
            openGuillemet = -1;
            if (!empty) {
                *openGuillemetOut = u'\u201C';
                *o++ = u'\u201D';
                return;
            }
        }
        *o++ = c;
    };
    return int(m_letters.apply(in, n, out, other) - out);
}

// Steps 4 to 16 in one scan over the output of table C. Each rule rewrites its letter left to right; a match
// swallows the neighbour it tested, so that neighbour cannot serve the next match of the same rule.
int UzCyr2Lat::applyCaseRules(const char16_t* in, int n, char16_t* out) const
{
    char16_t* o = out;
    int swallowed[Mark]; // per rule: index of the right neighbour its last match took
    std::fill(std::begin(swallowed), std::end(swallowed), -2);
    int swallowedByYe = -2; // the same for the "Ye" rule of capital Е (step 12)

    Kind prevKind = Plain;
    char16_t prevRaw = 0; // the previous character before any case rule
    char16_t prevLast = 0; // last character of its final spelling
    int prevLength = 1;

    for (int i = 0; i < n; ++i) {
        const char16_t c = in[i];
        const Kind k = kindOf(c);
        if (k == Plain || k == Mark) {
            if (k == Plain || prevKind != Mark)
                *o++ = k == Plain ? c : u'\'';
            prevKind = k;
            prevRaw = prevLast = c;
            prevLength = 1;
            continue;
        }

        const bool hasLeft = i > 0;
        const bool leftRewritten = isCased(prevKind) && prevKind < k;
        const char16_t left = leftRewritten ? prevLast : prevRaw;
        const bool leftSingle = !leftRewritten || prevLength == 1;
        auto leftFree = [&](int taken) { return hasLeft && !(taken == i - 1 && leftSingle); };
        const bool hasRight = i + 1 < n;
        char16_t right = 0;
        if (hasRight) {
            const Kind nextKind = kindOf(in[i + 1]);
            right = isCased(nextKind) && nextKind < k ? firstLatin(nextKind) : in[i + 1];
        }

        char16_t* start = o;
        switch (k) {
        case CapitalYo:
        case CapitalChe:
        case CapitalSha:
        case CapitalYu:
        case CapitalYa: {
            static const char16_t second[] = { 0, u'O', u'H', u'H', u'U', u'A' };
            const bool byLeft = leftFree(swallowed[k]) && countsAsCapital(left, k);
            const bool byRight = !byLeft && hasRight && countsAsCapital(right, k);
            if (byRight)
                swallowed[k] = i + 1;
            *o++ = firstLatin(k);
            *o++ = byLeft || byRight ? second[k] : char16_t(second[k] + (u'a' - u'A'));
            break;
        }
        case CapitalTse:
        case SmallTse: {
            const bool capital = k == CapitalTse;
            auto vowel = capital ? isCapitalVowelBeforeTse : isSmallVowelBeforeTse;
            const bool between = leftFree(swallowed[k]) && vowel(left) && hasRight && vowel(right);
            if (between) {
                swallowed[k] = i + 1;
                *o++ = capital ? u'T' : u't';
            }
            *o++ = capital ? u'S' : u's';
            break;
        }
        case CapitalYe: {
            const bool allCapitals = hasRight && isAsciiUpper(right)
                && (i == 0 || (leftFree(swallowed[k]) && (!isWordChar(left) || isCapitalLatinVowel(left))));
            if (allCapitals) {
                swallowed[k] = i + 1;
                *o++ = u'Y';
                *o++ = u'E';
                break;
            }
            const bool rightTaken = hasRight && (isAsciiLower(right) || !isWordChar(right));
            const bool wordStart = i == 0 ? rightTaken : leftFree(swallowedByYe) && !isWordChar(left);
            if (wordStart) {
                if (rightTaken)
                    swallowedByYe = i + 1;
                *o++ = u'Y';
                *o++ = u'e';
            } else {
                *o++ = u'E';
            }
            break;
        }
        case SmallYe:
            if (i == 0 || !isWordChar(left) || isSmallLatinVowel(left))
                *o++ = u'y';
            *o++ = u'e';
            break;
        default:
            break;
        }
        prevKind = k;
        prevRaw = c;
        prevLast = o[-1];
        prevLength = int(o - start);
    }
    return int(o - out);
}
