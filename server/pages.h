// The HTML pages a browser opens: purchase, its result, terms, the demo sign-in page,
// the social sign-in result and the e-mail password reset. UTF-8, Uzbek, no JavaScript.
#pragma once

#include <cstdint>
#include <string>

namespace pages {

struct Purchase
{
    int64_t bookId = 0;
    std::string title;
    std::string description;
    int64_t price = 0;
    std::string sessionId;
    bool alreadyBought = false;
};

std::string purchase(const Purchase& book);
std::string paid(const std::string& title, int64_t price, const std::string& reference);
std::string terms();
// A page with a heading and a sentence: errors and plain confirmations.
std::string message(const std::string& heading, const std::string& sentence);
std::string demoSignIn(const std::string& state, const std::string& redirectPath);
std::string signedIn(const std::string& userName);
std::string passwordReset(const std::string& login, const std::string& token, const std::string& problem);

} // namespace pages
