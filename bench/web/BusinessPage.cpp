/*
 * Builds one self-contained HTML page as a string: a fixed head with styles, a generated list of
 * 40 appointments, and a fixed script that counts and marks them. The rows come from small tables
 * indexed by arithmetic on the row number, with no randomness or clock, so each call returns the
 * same bytes and runs stay comparable. The styles and the script select on the class names and
 * data-at minutes written into the rows, so the three must change together.
 */
#include "BusinessPage.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace halvio::bench {

namespace {

// Row i takes customer i * 5 % 12. As 5 and 12 share no factor, twelve successive rows name twelve
// different customers; a table of 10 or 15 would lose that.
constexpr std::array<std::string_view, 12> customers{
    "Maria Jensen", "Okafor Bakery", "Tom Lindqvist",  "Greenway Dental", "Ana Ruiz", "Harbour Café",
    "Peter Novak",  "Lena Schmidt",  "Blue Fern Yoga", "Sam Whitaker",    "Ivy Chen", "Northside Gym"};
constexpr std::array<std::string_view, 8> jobs{
    "Boiler service",          "Leaking kitchen tap",    "Quote: bathroom refit", "Radiator bleed and check",
    "Follow-up: invoice 2291", "Install outdoor socket", "Annual safety check",   "Replace extractor fan"};
constexpr std::array<std::string_view, 6> streets{"14 Elm Street",   "2 Quay Road",     "88 Mill Lane",
                                                  "5 Orchard Close", "310 High Street", "9 Station Yard"};
// Each text serves both as the visible badge and as a CSS class of the row, so it must not contain
// blanks. The styles and the script look for "done" and "follow-up" by name.
constexpr std::array<std::string_view, 4> states{"booked", "confirmed", "done", "follow-up"};

std::string entries() {
    std::string list;
    for (int i = 0; i < 40; ++i) {
        // Minutes since midnight, 20 apart: row 0 is 420 or 07:00, row 39 is 1200 or 20:00. The
        // script compares this same number with the browser's local time.
        const int minutes = 7 * 60 + i * 20;
        char time[6];
        std::snprintf(time, sizeof time, "%02d:%02d", minutes / 60, minutes % 60);
        // The remainder by 11 scatters the states instead of cycling them: rows 0 to 5 give 0, 7,
        // 3, 10, 6, 2 and so booked, follow-up, follow-up, done, done, done. The 40 rows hold 10
        // booked, 10 confirmed, 12 done and 8 follow-up.
        const auto state = states[static_cast<std::size_t>(i * 7 % 11) % states.size()];
        // The table texts go into the markup unescaped, so they must not hold an ampersand or a
        // less-than sign.
        list += "<li class=\"entry " + std::string(state) + "\" data-at=\"" + std::to_string(minutes) +
                "\"><time>" + time + "</time><div class=\"what\"><strong>" +
                std::string(jobs[static_cast<std::size_t>(i) % jobs.size()]) + "</strong><span>" +
                std::string(customers[static_cast<std::size_t>(i * 5) % customers.size()]) + " · " +
                std::string(streets[static_cast<std::size_t>(i * 3) % streets.size()]) +
                "</span></div><span class=\"badge\">" + std::string(state) +
                "</span><button class=\"tick\" aria-label=\"Mark done\">✓</button></li>\n";
    }
    return list;
}

} // namespace

// The three counters are sent as 0 and set by the script at load, here to 40, 28 and 8. The script
// follows the list because it looks up its elements at once. It marks as next the first entry not
// done at or after the current time: at 08:10 the 08:20 and 08:40 rows are already done, so 09:00
// gets the mark.
std::string businessPage() {
    // A raw literal ends at the first closing parenthesis followed by a double quote, so no style
    // or script text may contain that pair.
    return R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>Acme Plumbing · Today</title>
<style>
:root { --ink: #1d2433; --muted: #667085; --line: #e4e7ec; --accent: #3056d3; --page: #f2f4f9; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, sans-serif; color: var(--ink); background: var(--page); }
header { display: flex; align-items: center; gap: 24px; padding: 14px 28px; background: #fff;
         border-bottom: 1px solid var(--line); position: sticky; top: 0; }
header h1 { font-size: 18px; margin: 0; }
nav a { color: var(--muted); text-decoration: none; margin-right: 16px; padding: 6px 2px; }
nav a.current { color: var(--accent); border-bottom: 2px solid var(--accent); }
main { max-width: 920px; margin: 24px auto; padding: 0 20px; }
.summary { display: grid; grid-template-columns: repeat(3, 1fr); gap: 16px; margin-bottom: 20px; }
.card { background: #fff; border: 1px solid var(--line); border-radius: 12px; padding: 14px 18px;
        box-shadow: 0 1px 2px rgba(16, 24, 40, .06); }
.card b { display: block; font-size: 26px; }
.card small { color: var(--muted); }
ol { list-style: none; margin: 0; padding: 0; background: #fff; border: 1px solid var(--line);
     border-radius: 12px; overflow: hidden; }
.entry { display: grid; grid-template-columns: 64px 1fr auto 40px; align-items: center; gap: 14px;
         padding: 10px 18px; border-top: 1px solid var(--line); transition: background .2s; }
.entry:first-child { border-top: 0; }
.entry:hover { background: #f8f9fc; }
.entry time { font-variant-numeric: tabular-nums; color: var(--muted); }
.entry .what span { display: block; color: var(--muted); font-size: 13px; }
.badge { font-size: 12px; padding: 2px 10px; border-radius: 999px; background: #eef2ff; color: var(--accent); }
.done .badge { background: #ecfdf3; color: #067647; }
.done strong { text-decoration: line-through; color: var(--muted); }
.follow-up .badge { background: #fff6ed; color: #b54708; }
.entry.next { box-shadow: inset 4px 0 0 var(--accent); }
.tick { border: 1px solid var(--line); background: #fff; border-radius: 8px; width: 32px; height: 32px;
        cursor: pointer; }
</style></head>
<body>
<header><h1>Acme Plumbing</h1>
<nav><a class="current" href="/">Today</a><a href="/jobs">Jobs</a><a href="/quotes">Quotes</a>
<a href="/todos">To-dos</a></nav></header>
<main>
<section class="summary">
<div class="card"><b id="count-all">0</b><small>appointments today</small></div>
<div class="card"><b id="count-open">0</b><small>still to do</small></div>
<div class="card"><b id="count-follow">0</b><small>follow-ups</small></div>
</section>
<ol id="day">
)" + entries() +
           R"(</ol>
</main>
<script>
(function () {
  const day = document.getElementById('day');
  function count() {
    const all = day.querySelectorAll('.entry');
    document.getElementById('count-all').textContent = all.length;
    document.getElementById('count-open').textContent = day.querySelectorAll('.entry:not(.done)').length;
    document.getElementById('count-follow').textContent = day.querySelectorAll('.follow-up').length;
    const now = new Date();
    const minutes = now.getHours() * 60 + now.getMinutes();
    let next = null;
    all.forEach(function (entry) {
      entry.classList.remove('next');
      if (!next && !entry.classList.contains('done') && Number(entry.dataset.at) >= minutes) next = entry;
    });
    if (next) next.classList.add('next');
  }
  day.addEventListener('click', function (event) {
    const tick = event.target.closest('.tick');
    if (!tick) return;
    const entry = tick.closest('.entry');
    entry.classList.add('done');
    entry.querySelector('.badge').textContent = 'done';
    count();
  });
  count();
  setInterval(count, 60000);
})();
</script>
</body></html>
)";
}

} // namespace halvio::bench
