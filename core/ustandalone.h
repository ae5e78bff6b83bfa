// Opening a page in a standalone container process: the exchange values of
// the start and the cookie lines that carry the browser control's cookies
// of a URL (httpOnly ones included) to the new process.
#pragma once

#include <string>
#include <string_view>

namespace cv {

// One line per cookie, each ending in CR LF: "name=value; path=/; domain=D"
// then "; httpOnly" for cookies only the httpOnly query returns, else ";".
// httpOnly lines come first. Empty when the URL has no cookies.
std::u16string GetCookiesForSync(std::u16string_view url);
// The host's registrable part (without the leading dot): the last two
// labels under a generic top-level domain, three under a two-letter pair
// (co.uk), else all but the first. A result that is a public suffix of the
// system's list (a.blogspot.com -> blogspot.com) falls back to the whole
// host, so a site's cookies are not handed to every site under that suffix.
std::u16string CookieDomain(std::u16string_view url);
bool IsGenericTopLevelDomain(std::u16string_view label);
// Every character a digit or '.' (an empty text counts).
bool IsNumericHost(std::u16string_view text);

// Whether the lower-case domain is a public suffix by the rules of the list
// (exact, "*." wildcard, "!" exception). Without a readable list: never.
bool IsPublicSuffix(std::u16string_view domain);
// The list file (default: Debian's /usr/share/publicsuffix list); read once
// on first use after each change.
void SetPublicSuffixListPath(std::string path);

}  // namespace cv
