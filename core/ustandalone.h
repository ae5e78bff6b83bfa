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
// (co.uk), else all but the first. A host made only of digits and dots is
// its own domain.
std::u16string CookieDomain(std::u16string_view url);
bool IsGenericTopLevelDomain(std::u16string_view label);
// Every character a digit or '.' (an empty text counts).
bool IsNumericHost(std::u16string_view text);

}  // namespace cv
