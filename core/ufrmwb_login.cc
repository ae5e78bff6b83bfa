// The page's login form fill: reads the user id and password typed into the
// page's login form, or fills them in and sends the form.
#include <algorithm>

#include "core/test.h"
#include "core/ufrmwb.h"
#include "core/uhelper.h"
#include "core/ulogin.h"
#include "core/ustandalone.h"
#include "core/uwbhelper.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

// The web portal whose login inputs also lose their key handlers.
constexpr char16_t kPortalHostFragment[] = u"portal.corvessa.test";

struct TLoginSearch {
  WebBrowser* browser = nullptr;
  HtmlDocument* doc = nullptr;
  int form = -1;
};

std::string TypeOf(const HtmlElement& e) {
  std::string t = AnsiLower(e.type);
  return t.empty() && e.tag == "input" ? "text" : t;
}

// The first password input of the browser's document; true when it sits in
// a form.
bool FindPasswordForm(WebBrowser* browser, TLoginSearch* found) {
  HtmlDocument* doc = browser ? browser->Document() : nullptr;
  if (!doc) return false;
  for (int i : doc->Select("input")) {
    if (TypeOf(doc->elements[i]) != "password") continue;
    found->browser = browser;
    found->doc = doc;
    int form = doc->FormOf(i);
    if (form >= 0) {
      found->form = form;
      return true;
    }
  }
  return false;
}

bool FindPasswordFormInFrames(WebBrowser* browser, TLoginSearch* found, int depth) {
  if (depth >= kMaxFrameNesting) return false;
  for (const auto& frame : browser->Frames()) {
    if (FindPasswordForm(frame.get(), found)) return true;
    if (FindPasswordFormInFrames(frame.get(), found, depth + 1)) return true;
  }
  return false;
}

void DropHandlers(HtmlElement& e, bool portal) {
  std::erase(e.handlers, std::string("onfocus"));
  if (!portal) return;
  for (const char* name : {"onkeydown", "onkeyup", "onkeypress"}) std::erase(e.handlers, std::string(name));
}

// A host without its port (":" and digits at its end): another port of a
// host is the same host.
std::u16string_view WithoutPort(std::u16string_view host) {
  size_t colon = host.rfind(u':');
  if (colon == std::u16string_view::npos) return host;
  for (char16_t c : host.substr(colon + 1))
    if (c < u'0' || c > u'9') return host;
  return host.substr(0, colon);
}

// The login form is searched in every frame of the page, so a fill would
// also hand the stored user id and password to another site's frame that
// shows a login form (an advertisement or a widget). Credentials therefore
// go only to a document of the page's own site: the page's own document, or
// a frame whose host, ports left aside, is the top page's registrable domain
// or a host below it; under a local page (no host) a local frame. A
// third-party frame gets nothing, nor does a frame with a host under a page
// without one.
// The registrable domain is the cookie domain's label rule, not the public
// suffix list: without "www.", the last two labels under a generic top-level
// domain (com, net, org, ...), the last three under a two-letter country code
// with a two-letter second level (co.uk), else every label but the first. It
// keeps apart the owners of ordinary registered domains, but not the users
// of a public hosting suffix (foo.github.io and bar.github.io, foo.appspot.com
// and bar.appspot.com are one site to it), nor two domains registered under
// a country's longer second level (foo.com.au, bar.com.au).
bool SameSite(std::u16string_view top_url, std::u16string_view login_host) {
  std::u16string top_host_port = HostOfUrlOrText(top_url);
  std::u16string top_host(WithoutPort(top_host_port));
  login_host = WithoutPort(login_host);
  if (top_host.empty()) return login_host.empty();
  std::u16string site = CookieDomain(top_host);
  if (site.empty()) return false;
  return login_host == site || (login_host.size() > site.size() && login_host.ends_with(site) &&
                                login_host[login_host.size() - site.size() - 1] == u'.');
}

}  // namespace

bool Tfrmwb::FillLoginForm(int mode, Tloginrec* login) {
  bool answer = false;
  // Only reading (0) and filling (1) are operations: any other mode read the
  // user id but wrote the record's password into the form, and passed the
  // check that keeps a fill out of another site's frame.
  if (mode != 0 && mode != 1) return false;
  try {
    TLoginSearch found;
    if (!FindPasswordForm(wb1_.get(), &found)) FindPasswordFormInFrames(wb1_.get(), &found, 0);
    if (!found.doc || (mode == 0 && found.form < 0)) return false;
    std::u16string host = HostOfUrlOrText(found.browser->LocationURL);
    if (mode == 1 && found.browser != wb1_.get() && !SameSite(wb1_->LocationURL, host)) return false;
    bool portal = host.find(kPortalHostFragment) != std::u16string::npos;
    HtmlDocument& doc = *found.doc;
    const std::string action = found.form >= 0 ? doc.elements[found.form].action : std::string();
    auto in_login_form = [&](int i) {
      int form = doc.FormOf(i);
      return form >= 0 && doc.elements[form].action == action;
    };
    int count = 0, user = -1, password = -1, submit_input = -1;
    for (int i : doc.Select("input")) {
      if (found.form >= 0 && !in_login_form(i)) continue;
      HtmlElement& e = doc.elements[i];
      std::string type = TypeOf(e);
      if (type == "text") {
        if (mode == 1) {
          DropHandlers(e, portal);
          e.value = login->id;
          user = i;
        } else if (count == 0) {
          login->id = e.value;
        }
        ++count;
      } else if (type == "password") {
        if (mode == 0) {
          login->password = e.value;
          answer = !login->id.empty();
        } else {
          DropHandlers(e, portal);
          e.value = login->password;
          password = i;
        }
        ++count;
        if (found.form < 0) break;
      } else if ((type == "submit" || type == "image") && found.form >= 0) {
        submit_input = i;
        if (count >= 2) break;
      } else if (type == "hidden" && found.form >= 0) {
        // One character, not a one-character literal, whose copy g++ 12 takes for
        // an unbounded one (-Wstringop-overflow).
        if (AnsiLower(e.name) == "enctp") e.value.assign(1, u'1');
      }
    }
    if (mode != 1 || count < 2) return answer;
    int submit_button = -1;
    if (found.form >= 0) {
      for (int i : doc.Select("button")) {
        std::string type = AnsiLower(doc.elements[i].type);
        if (in_login_form(i) && (type.empty() || type == "submit")) {
          submit_button = i;
          break;
        }
      }
    }
    if (submit_button >= 0) {
      doc.Click(submit_button);
    } else {
      HWND server = PageServerWindow();
      if (server) SetFocus(server);
      bool focused = (password >= 0 && doc.Focus(password)) || (user >= 0 && doc.Focus(user));
      if (focused) {
        PostKeyStroke(server, VK_RETURN, 0, false);
      } else if (submit_input >= 0) {
        doc.Click(submit_input);
        doc.Submit(found.form);
      }
    }
    answer = true;
  } catch (...) {
  }
  return answer;
}

}  // namespace cv
