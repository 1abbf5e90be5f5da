/*
 * Builds each browser page as one HTML string. Every page goes through document(), which wraps a
 * title and a body in the same head, inline style sheet and site header. in() turns the Cyrillic
 * source texts into Latin when a page's Alphabet asks for it. Interpolated strings pass through
 * htmlEscape, while ids and prices go in as formatted numbers. The purchase, terms and reset pages
 * use relative form actions and links, so these resolve against the address the page was served
 * from.
 */
#include "pages.h"

#include "text.h"
#include "uzbekscript.h"

namespace pages {

namespace {

    using text::htmlEscape;

    // The texts are written in Cyrillic; a Latin page shows them converted.
    std::string in(Alphabet alphabet, const std::string& cyrillic)
    {
        // The whole string is converted, so values already spliced into a Cyrillic sentence, such
        // as the book title in paid(), come out in Latin too.
        return alphabet == Alphabet::Latin ? uzbekscript::toLatin(cyrillic) : cyrillic;
    }

    // The lang attribute follows the alphabet ("uz" or "uz-Latn"), and the header text is
    // converted with it. Pages that pass no alphabet stay Cyrillic. The title is escaped here, so
    // callers pass it raw.
    std::string document(const std::string& title, const std::string& body, Alphabet alphabet = Alphabet::Cyrillic)
    {
        return "<!DOCTYPE html>\n<html lang=\"" + std::string(alphabet == Alphabet::Latin ? "uz-Latn" : "uz")
            + "\">\n<head>\n<meta charset=\"utf-8\">\n"
              "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
            + htmlEscape(title)
            + "</title>\n<style>\n"
              "body{font-family:sans-serif;background:#f4f1ea;color:#222;margin:0}\n"
              "header{background:#2e5d4b;color:#fff;padding:16px 32px;font-size:20px}\n"
              "main{max-width:640px;margin:32px auto;background:#fff;padding:24px 32px;border-radius:8px;"
              "box-shadow:0 1px 4px rgba(0,0,0,.15)}\n"
              "h1{font-size:24px;margin-top:0}.price{font-size:28px;color:#2e5d4b;font-weight:bold}\n"
              "button{background:#2e5d4b;color:#fff;border:0;border-radius:4px;padding:12px 28px;font-size:18px;"
              "cursor:pointer}\n"
              "input[type=text],input[type=password]{font-size:16px;padding:8px;width:100%;box-sizing:border-box;"
              "margin:4px 0 12px}\n.note{color:#666;font-size:14px}\n"
              ".cover{float:right;width:120px;margin:0 0 12px 16px;border-radius:4px}\n"
              "</style>\n</head>\n<body>\n<header>"
            + in(alphabet, "«Равсал» — ҳадислар тўплами") + "</header>\n<main>\n" + body
            + "</main>\n</body>\n</html>\n";
    }

} // namespace

Alphabet alphabet(const std::string& lang)
{
    return lang == "lat" ? Alphabet::Latin : Alphabet::Cyrillic;
}

std::string purchase(const Purchase& book)
{
    const Alphabet a = book.alphabet;
    // The stored title is Cyrillic, so it is converted once here and then used for both the h1 and
    // the page title.
    const std::string title = in(a, book.title);
    // Each book's page shows that book: its cover, from the address the reader's shelf takes it from.
    std::string body = book.hasCover
        ? "<img class=\"cover\" src=\"../cover/" + std::to_string(book.bookId) + "\" alt=\"\">\n"
        : std::string();
    body += "<h1>" + htmlEscape(title) + "</h1>\n<p>" + htmlEscape(in(a, book.description)) + "</p>\n";
    // A bought book gets a notice and an early return: no price and no form, so this page offers
    // no second payment.
    if (book.alreadyBought) {
        body += "<p>" + htmlEscape(in(a, "Бу китоб аллақачон сотиб олинган. Дастурда «Юклаш» тугмасини босинг."))
            + "</p>\n";
        return document(in(a, "Харид: ") + title, body, a);
    }
    // The form carries what opened the page: the one-time code, or the session of older readers.
    const bool byCode = !book.code.empty();
    // A non-empty code wins: the form then carries "code" and leaves sessionId out entirely. The
    // optional order segment begins with the quote and bracket that close the previous value
    // attribute, and the following segment closes whichever input came last. For bookId 42, code
    // "abc" and no order on a Latin page, the hidden inputs are id=42, code=abc and lang=lat. The
    // lang field echoes the page's alphabet back with the form.
    body += "<p>" + htmlEscape(in(a, "Нархи: ")) + "<span class=\"price\">" + text::groupedNumber(book.price) + " "
        + htmlEscape(in(a, "сўм")) + "</span></p>\n"
        + "<form method=\"post\" action=\"payment\">\n<input type=\"hidden\" name=\"id\" value=\""
        + std::to_string(book.bookId) + "\">\n<input type=\"hidden\" name=\"" + (byCode ? "code" : "sessionID")
        + "\" value=\"" + htmlEscape(byCode ? book.code : book.sessionId)
        + (book.order.empty() ? std::string()
                              : "\">\n<input type=\"hidden\" name=\"order\" value=\"" + htmlEscape(book.order))
        + "\">\n<input type=\"hidden\" name=\"lang\" value=\"" + (a == Alphabet::Latin ? "lat" : "cyr")
        + "\">\n<button type=\"submit\" id=\"pay\">" + htmlEscape(in(a, "Тўлаш"))
        + "</button>\n</form>\n<p class=\"note\">"
        + htmlEscape(in(a, "Тўловдан сўнг китоб дастурдаги рўйхатда «сотиб олинган» бўлиб кўринади. "))
        + "<a href=\"terms\">" + htmlEscape(in(a, "Хизмат кўрсатиш тартиб ва шартлари")) + "</a></p>\n";
    return document(in(a, "Харид: ") + title, body, a);
}

// The title is placed inside the Cyrillic sentence before conversion, so a Latin page shows it
// transliterated. The provider's reference is escaped but never converted.
std::string paid(const std::string& title, int64_t price, const std::string& reference, Alphabet a)
{
    const std::string heading = in(a, "Тўлов қабул қилинди");
    return document(heading,
        "<h1>" + htmlEscape(heading) + "</h1>\n<p>"
            + htmlEscape(in(a, "«" + title + "» учун " + text::groupedNumber(price) + " сўм тўланди.")) + "</p>\n<p>"
            + htmlEscape(in(a, "Тўлов рақами:")) + " <code>" + htmlEscape(reference) + "</code></p>\n<p>"
            + htmlEscape(in(a, "Энди дастурга қайтинг: китоблар рўйхати янгиланганда китобни юклаб олишингиз мумкин."))
            + "</p>\n",
        a);
}

std::string terms()
{
    // The text is fixed Cyrillic and there is no Alphabet parameter, so the terms page stays
    // Cyrillic even when opened from the link on a Latin purchase page.
    return document("Хизмат кўрсатиш тартиб ва шартлари",
        "<h1>Хизмат кўрсатиш тартиб ва шартлари</h1>\n"
        "<p>1. «Равсал» дастури ва унинг китоблари нашриётнинг мулки ҳисобланади.</p>\n"
        "<p>2. Сотиб олинган китоб фақат харидорнинг ўз фойдаланиши учун юклаб олинади; уни бошқаларга "
        "тарқатиш мумкин эмас.</p>\n"
        "<p>3. Фойдаланувчи рўйхатдан ўтишда берган маълумотлар фақат хизмат кўрсатиш учун ишлатилади ва "
        "учинчи шахсларга берилмайди.</p>\n"
        "<p>4. Тўлов амалга оширилгандан сўнг китоб қайтарилмайди; техник муаммо бўлса, нашриёт билан "
        "боғланинг.</p>\n"
        "<p>5. Нашриёт бу шартларни ўзгартириш ҳуқуқини ўзида сақлайди; ўзгаришлар шу саҳифада эълон "
        "қилинади.</p>\n");
}

std::string message(const std::string& heading, const std::string& sentence, Alphabet a)
{
    // Heading and sentence are converted with the same Alphabet, and the converted heading serves
    // as both the page title and the h1.
    const std::string shown = in(a, heading);
    return document(shown, "<h1>" + htmlEscape(shown) + "</h1>\n<p>" + htmlEscape(in(a, sentence)) + "</p>\n", a);
}

std::string demoSignIn(const std::string& state, const std::string& redirectPath)
{
    // Cyrillic only. The state and redirect path come back as hidden fields in the post to the
    // demo authorize address. The name field is prefilled, so the form can be submitted unchanged.
    return document("Намуна кириш хизмати",
        "<h1>Намуна кириш хизмати</h1>\n<p class=\"note\">Бу саҳифа ҳақиқий хизмат ўрнида туради: исмингизни "
        "ёзинг ва кириш тугмасини босинг.</p>\n<form method=\"post\" action=\"/tarmix/newapi/demo/authorize\">\n"
        "<input type=\"hidden\" name=\"state\" value=\""
            + htmlEscape(state) + "\">\n<input type=\"hidden\" name=\"redirect_uri\" value=\""
            + htmlEscape(redirectPath)
            + "\">\n<label>Исм: <input type=\"text\" name=\"name\" value=\"Намуна Фойдаланувчи\"></label>\n"
              "<button type=\"submit\" id=\"signin\">… сифатида кириш</button>\n</form>\n");
}

std::string signedIn(const std::string& userName)
{
    // The user name is escaped but not converted, so it appears exactly as passed.
    return document("Кириш муваффақиятли",
        "<h1>Кириш муваффақиятли</h1>\n<p>" + htmlEscape(userName)
            + " сифатида кирдингиз. Бу саҳифани ёпиб, дастурга қайтинг.</p>\n");
}

std::string passwordReset(const std::string& login, const std::string& token, const std::string& problem)
{
    std::string body = "<h1>Паролни тиклаш</h1>\n";
    // An empty problem adds nothing. Otherwise it is shown in bold above the form, escaped but not
    // converted.
    if (!problem.empty())
        body += "<p><strong>" + htmlEscape(problem) + "</strong></p>\n";
    // Login and token return as hidden fields alongside the two password entries. The two entries
    // are not compared here.
    body += "<form method=\"post\" action=\"resetpassword\">\n<input type=\"hidden\" name=\"login\" value=\""
        + htmlEscape(login) + "\">\n<input type=\"hidden\" name=\"token\" value=\"" + htmlEscape(token)
        + "\">\n<label>Янги парол: <input type=\"password\" name=\"password\"></label>\n"
          "<label>Паролни қайта киритинг: <input type=\"password\" name=\"confirm_password\"></label>\n"
          "<button type=\"submit\">Сақлаш</button>\n</form>\n";
    // No Alphabet is passed, so the reset page is always Cyrillic.
    return document("Паролни тиклаш", body);
}

} // namespace pages
