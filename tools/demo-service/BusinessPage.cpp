/*
 * Builds the business web page as one HTML string: fixed style and script blocks, then the day's
 * entries and groups of buttons and links. The caller's local date goes to DayPlan::forDay, and
 * each entry returned becomes a list item. Names, plan text and origins pass through escaped()
 * before they are joined into the markup. In the browser, the buttons call functions from the
 * script block, which reach the desktop program through its message handler.
 */
#include "BusinessPage.h"

#include "DayPlan.h"

#include <glib.h>

namespace halvio::demo {

namespace {

// The length is passed explicitly because a string_view need not end in a NUL. GLib returns a
// newly allocated string, so it is copied and then freed. Quotes are replaced as well as &, < and
// >, which lets the result stand inside a quoted attribute: "Smith & Co" becomes "Smith &amp;amp;
// Co".
std::string escaped(std::string_view text) {
    gchar* escapedText = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string result = escapedText;
    g_free(escapedText);
    return result;
}

// The ids here are shared with the script and the markup, so a rename must cover all three. The
// zephy panel starts hidden and appears only when the script sets its display to block.
constexpr std::string_view style = R"(<style>
body{font:15px system-ui,sans-serif;margin:0;background:#f6f7f9;color:#1d2430}
header{background:#24456b;color:#fff;padding:12px 20px}main{display:grid;grid-template-columns:1fr 1fr;gap:16px;padding:16px 20px}
section{background:#fff;border-radius:8px;padding:12px 16px}h2{font-size:15px;margin:4px 0 8px}
li{margin:4px 0}.kind{color:#667;font-size:12px;margin-right:6px}button{margin:3px}
#zephy{display:none;position:fixed;right:16px;bottom:16px;width:300px;background:#fff;border:2px solid #24456b;border-radius:10px;padding:12px}
#status{color:#24456b;min-height:1.2em}
</style>)";

// post() works with or without the desktop program: the message is sent only if the halvioApp
// handler exists, but the status line shows it either way. zephy() ties the panel to a keepAwake
// message, so opening sends on: true and closing sends on: false. halvioAppAction returns true
// only for 'talk', the one action the page carries out itself; other actions are just shown and
// return false.
constexpr std::string_view script = R"(<script>
function post(message) {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.halvioApp;
  if (handler) handler.postMessage(message);
  show('posted ' + JSON.stringify(message));
}
function show(text) { document.getElementById('status').textContent = text; }
function zephy(open) {
  document.getElementById('zephy').style.display = open ? 'block' : 'none';
  post({action: 'keepAwake', on: open});
}
window.halvioAppAction = function (action) {
  if (action === 'talk') { zephy(true); return true; }
  show('action ' + action);
  return false;
};
function quotePopup() {
  const html = '<!doctype html><title>Quote</title><h1>Quote ' + document.body.dataset.business + '</h1>' +
      '<p>Boiler service: $180.00</p><p>Materials: $42.50</p><p><b>Total: $222.50</b></p>';
  window.open(URL.createObjectURL(new Blob([html], {type: 'text/html'})), '_blank');
}
function ask(kind) {
  if (kind === 'alert') { alert('Job saved.'); show('alert closed'); }
  if (kind === 'confirm') show('confirm: ' + confirm('Delete this to-do?'));
  if (kind === 'prompt') show('prompt: ' + prompt('Name of the new customer?', 'Jordan'));
}
function camera() {
  navigator.mediaDevices.getUserMedia({video: true})
      .then(stream => { show('camera on'); stream.getTracks().forEach(t => t.stop()); })
      .catch(error => show('camera: ' + error.name));
}
</script>)";

} // namespace

std::string BusinessPage::html(const Business& business, GDateTime* day, const Origins& origins) {
    gchar* dateText = g_date_time_format(day, "%A %e %B %Y");
    const std::string date = dateText;
    g_free(dateText);
    // Escaped once here because the name is used three times below: in the title, in the
    // data-business attribute and in the header.
    const std::string name = escaped(business.name);

    std::string list;
    // Items keep the order of the plan, which is grouped by kind rather than sorted by time:
    // 09:00, 11:30 and 15:00 are followed by 13:00, 17:15, 08:15 and 16:45.
    for (const auto& entry : DayPlan::forDay(day)) {
        // A time such as "09:00" takes five characters and a NUL; g_snprintf cuts off anything
        // beyond the buffer.
        char time[8];
        g_snprintf(time, sizeof time, "%02d:%02d", entry.hour, entry.minute);
        list += "<li><span class=kind>" + std::string(DayPlan::kindName(entry.kind)) + "</span>" + time +
                " " + escaped(entry.title) + (entry.detail.empty() ? "" : " — " + escaped(entry.detail)) +
                "</li>\n";
    }
    const std::string service = escaped(origins.service);
    const std::string other = escaped(origins.otherBusiness);

    // The first + joins a literal to a std::string, so the literals after it append to a string.
    // The two string_view blocks need an explicit std::string because + does not accept a view
    // here. The day links are relative and stay on the business's host, while the support link and
    // the privacy frame use the service origin.
    return "<!doctype html>\n<html lang=en><head><meta charset=utf-8><title>" + name + "</title>" +
           std::string(style) + std::string(script) + "</head>\n<body data-business=\"" + name +
           "\">\n<header><b>" + name + "</b> · " + escaped(date) +
           "</header>\n<main>\n<section><h2>Today</h2><ul id=day>\n" + list +
           "</ul><a href=\"/?day=0\">Today</a> · <a href=\"/?day=1\">Tomorrow</a> · "
           "<a href=\"/?day=1\" target=\"_blank\">Tomorrow in a new window</a></section>\n"
           "<section><h2>Desktop</h2>"
           "<button onclick=\"post({action:'signOut'})\">Sign out</button>"
           "<button onclick=\"post({action:'morningSettings'})\">Morning settings</button>"
           "<button onclick=\"post({action:'remindersChanged'})\">Reminders changed</button>"
           "<button onclick=\"post({action:'keepAwake',on:true})\">Keep awake</button>"
           "<button onclick=\"post({action:'keepAwake',on:false})\">Stop keeping awake</button>"
           "<button onclick=\"halvioAppAction('talk')\">Talk to Zephy</button>"
           "<p id=status></p></section>\n"
           "<section><h2>Links</h2><ul>"
           "<li><a href=\"mailto:rivera@example.com?subject=Your%20appointment\">E-mail a customer</a></li>"
           "<li><a href=\"tel:+15550100\">Call a customer</a> · <a href=\"sms:+15550100\">Text</a></li>"
           "<li><a href=\"maps:?q=12%20Elm%20Street\">Maps</a> · "
           "<a href=\"comgooglemaps://?saddr=Depot&amp;daddr=12%20Elm%20Street\">Google Maps app</a> · "
           "<a href=\"waze://?ll=40.71,-74.00&amp;navigate=yes\">Waze</a> · "
           "<a "
           "href=\"https://www.google.com/maps/dir/?api=1&amp;destination=12%20Elm%20Street\">Directions</"
           "a></li>"
           "<li><a href=\"https://example.com/\">Another site</a> · <a href=\"" +
           other + "/\">Another business</a> · <a href=\"" + service +
           "/support\">Support</a></li>"
           "</ul></section>\n"
           "<section><h2>Documents</h2>"
           "<a href=\"/quote.pdf\">Download the quote (PDF)</a> · "
           "<button onclick=\"quotePopup()\">Show the quote</button><br>"
           "<button onclick=\"ask('alert')\">Alert</button><button "
           "onclick=\"ask('confirm')\">Confirm</button>"
           "<button onclick=\"ask('prompt')\">Prompt</button><br>"
           "<label>Attach a photo <input type=file></label><br><button onclick=\"camera()\">Scan with "
           "camera</button>"
           "</section>\n"
           "<section><h2>Embedded</h2><iframe src=\"" +
           service +
           "/privacy\" width=\"100%\" height=\"120\" title=\"Privacy\"></iframe></section>\n"
           "</main>\n<div id=zephy><b>Zephy</b><p>Hi! I'm listening…</p>"
           "<button onclick=\"zephy(false)\">End the talk</button></div>\n</body></html>\n";
}

} // namespace halvio::demo
