#include "uzlat2cyr.h"

#include "textbuffer.h"
#include "wordchars.h"

#include <iterator>
#include <utility>

using namespace translit;

namespace {

struct Pair
{
    const char16_t* from;
    const char16_t* to;
};

// Table X: exception words, replaced anywhere in the text before the letters.
const Pair exceptionTable[] = {
    { u"SINGARI", u"СИНГАРИ" },
    { u"Singari", u"Сингари" },
    { u"singari", u"сингари" },
    { u"PRINSIP", u"ПРИНЦИП" },
    { u"Prinsip", u"Принцип" },
    { u"prinsip", u"принцип" },
    { u"KSIYA", u"КЦИЯ" },
    { u"ksiya", u"кция" },
    { u"KSION", u"КЦИОН" },
    { u"ksion", u"кцион" },
    { u"NSIYA", u"НЦИЯ" },
    { u"nsiya", u"нция" },
    { u"NSION", u"НЦИОН" },
    { u"nsion", u"нцион" },
    { u"RSION", u"РЦИОН" },
    { u"rsion", u"рцион" },
    { u"TSION", u"ЦИОН" },
    { u"tsion", u"цион" },
    { u"TSIST", u"ЦИСТ" },
    { u"tsist", u"цист" },
    { u"TSIZM", u"ЦИЗМ" },
    { u"tsizm", u"цизм" },
    { u"TSIT", u"ЦИТ" },
    { u"tsit", u"цит" },
    { u"DETSI", u"ДЕЦИ" },
    { u"detsi", u"деци" },
    { u"TSEVT", u"ЦЕВТ" },
    { u"tsevt", u"цевт" },
    { u"TSEPT", u"ЦЕПТ" },
    { u"tsept", u"цепт" },
    { u"TSER", u"ЦЕР" },
    { u"tser", u"цер" },
    { u"TSIA", u"ЦИА" },
    { u"tsia", u"циа" },
    { u"SIA", u"ЦИА" },
    { u"sia", u"циа" },
    { u"TSIKL", u"ЦИКЛ" },
    { u"tsikl", u"цикл" },
    { u"SIKL", u"ЦИКЛ" },
    { u"sikl", u"цикл" },
    { u"VITSE", u"ВИЦЕ" },
    { u"vitse", u"вице" },
    { u"TSIYA", u"ЦИЯ" },
    { u"tsiya", u"ция" },
    { u"TSIO", u"ЦИО" },
    { u"tsio", u"цио" },
    { u"TSIU", u"ЦИУ" },
    { u"tsiu", u"циу" },
    { u"SIU", u"ЦИУ" },
    { u"siu", u"циу" },
};

// Table L: letters. E and e are missing on purpose: the choice between Э and Е comes afterwards.
const Pair letterTable[] = {
    { u"YO'", u"ЙЎ" },
    { u"Yo'", u"Йў" },
    { u"yo'", u"йў" },
    { u"YO", u"Ё" },
    { u"Yo", u"Ё" },
    { u"yo", u"ё" },
    { u"YA", u"Я" },
    { u"Ya", u"Я" },
    { u"ya", u"я" },
    { u"YE", u"Е" },
    { u"Ye", u"Е" },
    { u"ye", u"е" },
    { u"YU", u"Ю" },
    { u"Yu", u"Ю" },
    { u"yu", u"ю" },
    { u"CH", u"Ч" },
    { u"Ch", u"Ч" },
    { u"ch", u"ч" },
    { u"S'H", u"СҲ" },
    { u"S'h", u"Сҳ" },
    { u"s'h", u"сҳ" },
    { u"SH", u"Ш" },
    { u"Sh", u"Ш" },
    { u"sh", u"ш" },
    { u"A", u"А" },
    { u"a", u"а" },
    { u"B", u"Б" },
    { u"b", u"б" },
    { u"D", u"Д" },
    { u"d", u"д" },
    { u"F", u"Ф" },
    { u"f", u"ф" },
    { u"G", u"Г" },
    { u"g", u"г" },
    { u"H", u"Ҳ" },
    { u"h", u"ҳ" },
    { u"I", u"И" },
    { u"i", u"и" },
    { u"J", u"Ж" },
    { u"j", u"ж" },
    { u"K", u"К" },
    { u"k", u"к" },
    { u"L", u"Л" },
    { u"l", u"л" },
    { u"M", u"М" },
    { u"m", u"м" },
    { u"N", u"Н" },
    { u"n", u"н" },
    { u"O", u"О" },
    { u"o", u"о" },
    { u"P", u"П" },
    { u"p", u"п" },
    { u"Q", u"Қ" },
    { u"q", u"қ" },
    { u"R", u"Р" },
    { u"r", u"р" },
    { u"S", u"С" },
    { u"s", u"с" },
    { u"T", u"Т" },
    { u"t", u"т" },
    { u"U", u"У" },
    { u"u", u"у" },
    { u"V", u"В" },
    { u"v", u"в" },
    { u"X", u"Х" },
    { u"x", u"х" },
    { u"Y", u"Й" },
    { u"y", u"й" },
    { u"Z", u"З" },
    { u"z", u"з" },
};

template <size_t N> QStringList column(const Pair (&table)[N], bool target)
{
    QStringList list;
    for (const Pair& p : table)
        list.append(QString::fromUtf16(target ? p.to : p.from));
    return list;
}

// The six signs read as an apostrophe after g or o, and the five that become ʼ elsewhere (ʼ itself stays).
bool isApostropheAfterLetter(char16_t c)
{
    return c == u'\u02BB' || c == u'\u02BC' || c == u'\u2019' || c == u'\'' || c == u'`' || c == u'\u2018';
}

bool isOtherApostrophe(char16_t c)
{
    return c == u'\u02BB' || c == u'\u2019' || c == u'\'' || c == u'`' || c == u'\u2018';
}

// Cyrillic letters after which a Latin E/e becomes Е/е rather than Э/э: all but А, О, У (and Щ).
bool isCyrillicBeforeYe(char16_t c)
{
    static const char16_t letters[] = u"БВГДЕЁЖЗИЙКЛМНПРСТФХЦЧШЪЫЬЭЮЯЎҚҒҲбвгдеёжзийклмнпрстфхцчшъыьэюяўқғҳ";
    if (c < 0x0400 || c > 0x04FF)
        return false;
    for (const char16_t* p = letters; *p; ++p) {
        if (*p == c)
            return true;
    }
    return false;
}

// Steps 1 to 3: g, o with an apostrophe, the other apostrophes, and the м-ў-ъ-ж/т words.
int convertApostrophes(const char16_t* in, int n, char16_t* out, bool& hyphen, bool& bracket)
{
    char16_t* o = out;
    for (int i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if ((c == u'G' || c == u'g' || c == u'O' || c == u'o') && i + 1 < n && isApostropheAfterLetter(in[i + 1])) {
            *o++ = c == u'G' ? u'Ғ' : c == u'g' ? u'ғ' : c == u'O' ? u'Ў' : u'ў';
            ++i;
            continue;
        }
        if (isOtherApostrophe(c)) {
            *o++ = u'\u02BC';
            continue;
        }
        if ((c == u'J' || c == u'j' || c == u'T' || c == u't') && o - out >= 2) {
            const char16_t m = o[-2];
            const char16_t u = o[-1];
            const bool capital = c == u'J' || c == u'T';
            if (capital ? (m == u'M' && u == u'Ў') : ((m == u'M' || m == u'm') && u == u'ў')) {
                o[-2] = m == u'M' ? u'М' : u'м';
                *o++ = capital ? u'Ъ' : u'ъ';
                *o++ = c == u'J' ? u'Ж' : c == u'j' ? u'ж' : c == u'T' ? u'Т' : u'т';
                continue;
            }
        }
        hyphen = hyphen || c == u'-';
        bracket = bracket || c == u'[';
        *o++ = c;
    }
    return int(o - out);
}

// Step 4: particles written with a hyphen at a word end, in the order their rules run.
struct Particle
{
    const char16_t* letters;
    const char16_t* result;
};
const Particle particles[] = {
    { u"da", u"dа" }, // the а of the result is Cyrillic
    { u"ku", u"ku" },
    { u"chi", u"chi" },
    { u"yu", u"yu" },
    { u"u", u"u" },
};

// The particle written at in[i] ('-' included), or -1; end receives the index after its letters.
int particleAt(const char16_t* in, int n, int i, int& end)
{
    if (in[i] != u'-')
        return -1;
    for (int p = 0; p < int(std::size(particles)); ++p) {
        int j = i + 1;
        const char16_t* l = particles[p].letters;
        while (*l && j < n && in[j] == *l) {
            ++j;
            ++l;
        }
        if (!*l) {
            end = j;
            return p;
        }
    }
    return -1;
}

// A particle needs a word end after it. The next character may be the hyphen of another particle: a rule
// that ran earlier has then already joined that particle, which puts a letter there, so the chain of
// particles written back to back is settled from its right end.
int joinParticles(const char16_t* in, int n, char16_t* out)
{
    char16_t* o = out;
    struct Link
    {
        int start;
        int end;
        int particle;
        bool joins;
    };
    QVarLengthArray<Link, 8> chain;
    int i = 0;
    while (i < n) {
        int end = 0;
        int p = particleAt(in, n, i, end);
        if (p < 0) {
            *o++ = in[i++];
            continue;
        }
        chain.clear();
        chain.append({ i, end, p, false });
        int nextEnd = 0;
        int next;
        while (end < n && (next = particleAt(in, n, end, nextEnd)) >= 0) {
            chain.append({ end, nextEnd, next, false });
            end = nextEnd;
        }
        Link& last = chain.last();
        last.joins = last.end == n || !isWordChar(in[last.end]);
        for (int k = chain.size() - 2; k >= 0; --k)
            chain[k].joins = !(chain[k + 1].particle < chain[k].particle && chain[k + 1].joins);
        for (const Link& l : chain) {
            if (l.joins) {
                for (const char16_t* r = particles[l.particle].result; *r; ++r)
                    *o++ = *r;
            } else {
                for (int j = l.start; j < l.end; ++j)
                    *o++ = in[j];
            }
        }
        i = end;
    }
    return int(o - out);
}

// Step 8, rarely needed: the bracketed soft-sign markers [ь] and [Ь], four rules one after another.
int markerRule(const char16_t* in, int n, char16_t* out, char16_t sign, bool beforeLetter)
{
    auto isSmallLetter = [](char16_t c) {
        return isAsciiLower(c) || (c >= u'а' && c <= u'я') || c == u'ў' || c == u'қ' || c == u'ғ' || c == u'ҳ';
    };
    auto isCapitalLetter = [](char16_t c) {
        return isAsciiUpper(c) || (c >= u'А' && c <= u'Я') || c == u'Ў' || c == u'Қ' || c == u'Ғ' || c == u'Ҳ';
    };
    char16_t* o = out;
    int i = 0;
    while (i < n) {
        if (i + 2 < n && in[i] == u'[' && in[i + 1] == sign && in[i + 2] == u']') {
            const bool atEnd = i + 3 == n;
            if (beforeLetter && !atEnd && (sign == u'ь' ? isSmallLetter(in[i + 3]) : isCapitalLetter(in[i + 3]))) {
                *o++ = in[i + 3];
                i += 4;
                continue;
            }
            if (!beforeLetter && (atEnd || !isWordChar(in[i + 3]))) {
                *o++ = sign;
                if (!atEnd)
                    *o++ = in[i + 3];
                i += atEnd ? 3 : 4;
                continue;
            }
        }
        *o++ = in[i++];
    }
    return int(o - out);
}

// Steps 9 to 13: Latin E/e becomes Э/э at a word start or after А, О, У and non-Cyrillic characters, else Е/е.
// A rule match covers the character before the letter too, so in a run of letters only every other one can
// match; at the very start of the text the two-letter match wins over the one-letter one. The rules run one
// after another but each looks only to its left, so one scan decides them all.
int chooseYe(const char16_t* in, int n, char16_t* out)
{
    struct Rule
    {
        char16_t latin;
        int matchEnd = 0;
        bool forceSecond = false;

        // Whether the letter at i matches, given the character before it as this rule sees it.
        bool matches(const char16_t* in, int n, int i, char16_t before)
        {
            if (i == 0) {
                forceSecond = n > 1 && in[1] == latin;
                matchEnd = forceSecond ? 2 : 1;
                return !forceSecond;
            }
            if (i == 1 && forceSecond)
                return true;
            if (i - 1 < matchEnd || isCyrillicBeforeYe(before))
                return false;
            matchEnd = i + 1;
            return true;
        }
    };
    Rule capital { u'E' };
    Rule small { u'e' };
    for (int i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == u'E') {
            out[i] = capital.matches(in, n, i, i > 0 ? in[i - 1] : 0) ? u'Э' : u'Е';
        } else if (c == u'e') {
            // The e rule sees the E/e choice already made, but a preceding e still Latin.
            const char16_t before = i > 0 ? (in[i - 1] == u'E' ? out[i - 1] : in[i - 1]) : 0;
            out[i] = small.matches(in, n, i, before) ? u'э' : u'е';
        } else {
            out[i] = c;
        }
        // Step 13 looks at the final letters on both sides; the one on the right is never an E or e.
        if (i > 0 && i + 1 < n) {
            const char16_t prev = out[i - 1];
            if (out[i] == u'э' && in[i + 1] == u'в' && (prev == u'а' || prev == u'о' || prev == u'у'))
                out[i] = u'е';
            else if (out[i] == u'Э' && in[i + 1] == u'В'
                && (prev == u'А' || prev == u'а' || prev == u'О' || prev == u'о' || prev == u'У' || prev == u'у'))
                out[i] = u'Е';
        }
    }
    return n;
}

} // namespace

UzLat2Cyr::UzLat2Cyr()
    : m_exceptionLatin(column(exceptionTable, false))
    , m_exceptionCyrillic(column(exceptionTable, true))
    , m_letterLatin(column(letterTable, false))
    , m_letterCyrillic(column(letterTable, true))
    , m_exceptions(m_exceptionLatin, m_exceptionCyrillic)
    , m_letters(m_letterLatin, m_letterCyrillic)
{
}

UzLat2Cyr::~UzLat2Cyr() = default;

QString UzLat2Cyr::transliterate(const QString& text) const
{
    const int n = text.size();
    if (n == 0)
        return text;
    const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
    // No step makes the text longer than 4/3 of its length (MЎJ → МЎЪЖ); the tables never grow it.
    const int capacity = 2 * n + 4;
    TextBuffer first(capacity);
    TextBuffer second(capacity);
    char16_t* a = first.data();
    char16_t* b = second.data();

    bool hyphen = false;
    bool bracket = false;
    int m = convertApostrophes(in, n, a, hyphen, bracket);
    if (hyphen) {
        m = joinParticles(a, m, b);
        std::swap(a, b);
    }
    m = int(m_exceptions.apply(a, m, b, [](char16_t c, int, char16_t*& o) { *o++ = c; }) - b);
    std::swap(a, b);

    // Step 6 decides every ʼ from its neighbours after the exception words; the letters follow in the same scan.
    const char16_t* words = a;
    const int wordsLength = m;
    auto hardSign = [words, wordsLength](char16_t c, int i, char16_t*& o) {
        if (c != u'\u02BC') {
            *o++ = c;
            return;
        }
        const char16_t next = i + 1 < wordsLength ? words[i + 1] : 0;
        const char16_t prev = i > 0 ? words[i - 1] : 0;
        if (isAsciiUpper(next))
            *o++ = u'Ъ';
        else if (isAsciiLower(next))
            *o++ = u'ъ';
        else if (prev == u'О' || prev == u'Е' || prev == u'O' || prev == u'E')
            *o++ = u'Ъ';
        else if (prev == u'о' || prev == u'е' || prev == u'o' || prev == u'e')
            *o++ = u'ъ';
        else
            *o++ = c;
    };
    m = int(m_letters.apply(a, m, b, hardSign) - b);
    std::swap(a, b);

    if (bracket) {
        const std::pair<char16_t, bool> rules[] = { { u'ь', true }, { u'Ь', true }, { u'ь', false }, { u'Ь', false } };
        for (const auto& rule : rules) {
            m = markerRule(a, m, b, rule.first, rule.second);
            std::swap(a, b);
        }
    }
    m = chooseYe(a, m, b);
    return finishText(text, b, m);
}
