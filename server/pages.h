// The HTML pages a browser opens: purchase, its result, terms, the demo sign-in page,
// the social sign-in result and the e-mail password reset. UTF-8, Uzbek, no JavaScript.
#pragma once

#include <cstdint>
#include <string>

namespace pages {

// The alphabet of the purchase pages, as the reader shows its own texts. Texts (and the stored
// book titles) are Cyrillic; a Latin page converts them.
enum class Alphabet { Cyrillic, Latin };
// "lat" is Latin; "cyr", nothing or anything else is Cyrillic.
Alphabet alphabet(const std::string& lang);

struct Purchase
{
    int64_t bookId = 0;
    std::string title;
    std::string description;
    int64_t price = 0;
    std::string sessionId; // what opened the page for older readers; the form carries it on
    bool alreadyBought = false;
    std::string code; // the one-time purchase code that opened the page instead; then no session is shown
    Alphabet alphabet = Alphabet::Cyrillic;
    std::string order; // the one-time order number the form carries: a repeated submission pays nothing more
    bool hasCover = false; // the page shows the book's own cover beside its title
};

std::string purchase(const Purchase& book);
std::string paid(
    const std::string& title, int64_t price, const std::string& reference, Alphabet alphabet = Alphabet::Cyrillic);
std::string terms();
// A page with a heading and a sentence (written in Cyrillic): errors and plain confirmations.
std::string message(const std::string& heading, const std::string& sentence, Alphabet alphabet = Alphabet::Cyrillic);
std::string demoSignIn(const std::string& state, const std::string& redirectPath);
std::string signedIn(const std::string& userName);
std::string passwordReset(const std::string& login, const std::string& token, const std::string& problem);

} // namespace pages
