/*
 * Serves a live status page over HTTP. The HTML, stylesheet and script are fixed texts compiled
 * into the program, while the metrics text and the node JSON come from the caller's callbacks on
 * each request. A browser that opens /status loads the other two texts, and the script then keeps
 * fetching /status/nodes.json and redrawing both tables from it. Page markup, script and the JSON
 * keys written in status_board.cpp are tied together by plain strings, so a renamed id or key
 * shows up only in the browser.
 */
#include "net/server/status_page.h"

#include <string_view>

namespace net {
namespace {

// The script finds the totals, the two notes, the state line and both tbody elements by these ids.
// If one that draw() needs is missing, draw() throws and poll() reports "cannot reach the server"
// although the answer arrived. The two notes start hidden so that nothing is claimed about rooms
// before the first answer.
constexpr std::string_view kHtml = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>yomibi-server status</title>
<link rel="stylesheet" href="/status/status.css">
</head>
<body>
<header>
  <h1>yomibi-server</h1>
  <p id="state" class="state">connecting&hellip;</p>
</header>
<main>
  <section class="tiles">
    <div class="tile"><span class="value" id="total-nodes">&ndash;</span><span class="label">nodes</span></div>
    <div class="tile"><span class="value" id="total-rooms">&ndash;</span><span class="label">rooms</span></div>
    <div class="tile"><span class="value" id="total-players">&ndash;</span><span class="label">players</span></div>
    <div class="tile"><span class="value" id="total-rate">&ndash;</span><span class="label">messages/s in</span></div>
  </section>
  <h2>Nodes</h2>
  <table id="nodes">
    <thead><tr><th>node</th><th>connections</th><th>rooms</th><th>players</th><th>in lobby</th><th>messages/s in</th><th>messages/s out</th></tr></thead>
    <tbody></tbody>
  </table>
  <h2>Rooms</h2>
  <table id="rooms">
    <thead><tr><th>room</th><th>city</th><th>node</th><th>players</th><th class="fill-head">fill</th><th>messages/s in</th></tr></thead>
    <tbody></tbody>
  </table>
  <p id="no-rooms" class="empty" hidden>No rooms are open.</p>
  <p id="unlisted" class="note" hidden></p>
</main>
<script src="/status/status.js"></script>
</body>
</html>
)html";

// The script sets the classes lost, closed, num and bar at run time, so they don't all appear in
// the markup above. The span inside a bar needs display: block, because an inline element ignores
// the percentage width that shows the fill.
constexpr std::string_view kCss =
    R"css(:root { color-scheme: dark; --ink: #f3efe6; --dim: #a59f94; --bg: #15130f; --card: #221f19; --spark: #ffb347; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, sans-serif; background: var(--bg); color: var(--ink); }
header { display: flex; align-items: baseline; gap: 1.5em; padding: 1em 2em; border-bottom: 1px solid #3a352c; }
h1 { margin: 0; font-size: 1.4em; color: var(--spark); }
h2 { font-size: 1.05em; margin: 1.6em 0 .5em; color: var(--dim); font-weight: 600; }
main { padding: 0 2em 2em; max-width: 1100px; }
.state { margin: 0; color: var(--dim); }
.state.lost { color: #ff6b5b; }
.tiles { display: flex; gap: 1em; flex-wrap: wrap; margin-top: 1.2em; }
.tile { background: var(--card); border-radius: 8px; padding: .8em 1.2em; min-width: 9em; display: flex; flex-direction: column; }
.tile .value { font-size: 1.8em; font-variant-numeric: tabular-nums; }
.tile .label { color: var(--dim); }
table { width: 100%; border-collapse: collapse; background: var(--card); border-radius: 8px; overflow: hidden; }
th, td { text-align: left; padding: .45em .8em; }
th { color: var(--dim); font-weight: 500; border-bottom: 1px solid #3a352c; }
td.num { font-variant-numeric: tabular-nums; }
tr + tr td { border-top: 1px solid #2c2821; }
.fill-head { width: 30%; }
.bar { height: .6em; border-radius: .3em; background: #3a352c; overflow: hidden; }
.bar span { display: block; height: 100%; background: linear-gradient(90deg, #ff7b2e, var(--spark)); }
.closed { color: var(--dim); }
.empty, .note { color: var(--dim); }
)css";

// The next poll is set only after the current one has succeeded or failed, so requests never
// overlap, and a failed fetch leaves the last tables standing. Inactive players count towards the
// fill and the sort: 6 players, 2 inactive and a maximum of 10 read "6 / 10 (+2 away)" with the
// bar at 80%. A maximum of 0 shows no limit and an empty bar. Equal rooms sort by name, so rows
// don't swap places between polls. The room total adds up the nodes' own counts and can exceed the
// rows shown, since room lists are capped and leave out unlisted rooms.
constexpr std::string_view kJs = R"js('use strict';
// Polls the nodes' status and redraws the tables. Every value goes in as text, never as markup.
const POLL_MS = 1000;

function cell(row, text, cls) {
  const td = row.insertCell();
  td.textContent = text;
  if (cls) td.className = cls;
  return td;
}

function rate(v) { return v < 10 ? v.toFixed(1) : Math.round(v).toString(); }

function fillBar(row, players, max) {
  const td = row.insertCell();
  const bar = document.createElement('div');
  bar.className = 'bar';
  const part = document.createElement('span');
  part.style.width = (max > 0 ? Math.min(100, 100 * players / max) : 0) + '%';
  bar.appendChild(part);
  td.appendChild(bar);
}

function draw(data) {
  const nodes = data.nodes || [];
  const nodeBody = document.querySelector('#nodes tbody');
  const roomBody = document.querySelector('#rooms tbody');
  nodeBody.replaceChildren();
  roomBody.replaceChildren();
  let rooms = 0, players = 0, msgs = 0, unlisted = 0;
  const listed = [];
  for (const n of nodes) {
    rooms += n.rooms; players += n.players; msgs += n.messages_in_per_second; unlisted += n.unlisted_rooms;
    const row = nodeBody.insertRow();
    row.dataset.node = n.name;
    cell(row, n.name + (n.local ? ' (this node)' : ''));
    cell(row, n.connections, 'num');
    cell(row, n.rooms, 'num');
    cell(row, n.players, 'num');
    cell(row, n.lobby_members, 'num');
    cell(row, rate(n.messages_in_per_second), 'num');
    cell(row, rate(n.messages_out_per_second), 'num');
    for (const r of n.room_list) listed.push([r, n.name]);
  }
  // Every node's rooms in one list, the fullest first.
  listed.sort((a, b) => (b[0].players + b[0].inactive) - (a[0].players + a[0].inactive) ||
                        (a[0].name < b[0].name ? -1 : a[0].name > b[0].name ? 1 : 0));
  for (const [r, node] of listed) {
    const rr = roomBody.insertRow();
    rr.dataset.room = r.name;
    if (!r.open) rr.className = 'closed';
    cell(rr, r.name + (r.open ? '' : ' (closed)'));
    cell(rr, r.city || '\u2013');
    cell(rr, node);
    cell(rr, r.players + (r.max_players > 0 ? ' / ' + r.max_players : '') + (r.inactive ? ' (+' + r.inactive + ' away)' : ''), 'num players');
    fillBar(rr, r.players + r.inactive, r.max_players);
    cell(rr, rate(r.messages_in_per_second || 0), 'num');
  }
  document.getElementById('total-nodes').textContent = nodes.length;
  document.getElementById('total-rooms').textContent = rooms;
  document.getElementById('total-players').textContent = players;
  document.getElementById('total-rate').textContent = rate(msgs);
  document.getElementById('no-rooms').hidden = listed.length > 0;
  const note = document.getElementById('unlisted');
  note.hidden = unlisted === 0;
  note.textContent = unlisted + (unlisted === 1 ? ' room is' : ' rooms are') + ' not listed in the lobby and not shown here.';
}

async function poll() {
  const state = document.getElementById('state');
  try {
    const res = await fetch('/status/nodes.json', { cache: 'no-store' });
    if (!res.ok) throw new Error('HTTP ' + res.status);
    draw(await res.json());
    state.textContent = 'live \u00b7 updated ' + new Date().toLocaleTimeString();
    state.classList.remove('lost');
  } catch (e) {
    state.textContent = 'cannot reach the server (' + e.message + '); retrying';
    state.classList.add('lost');
  }
  setTimeout(poll, POLL_MS);
}

poll();
)js";

// Copies the body, so the response owns its text and a callback's temporary result may be passed
// in. The status stays at the HttpResponse default.
HttpResponse Page(std::string_view body, const char* type) {
    HttpResponse r;
    r.ContentType = type;
    r.Body = std::string(body);
    return r;
}

}  // namespace

// The handler keeps the callbacks for as long as it lives, so whatever they refer to must outlive
// it. Paths are compared whole, and each callback runs only for its own path.
HttpHandler MakeStatusPageHandler(StatusSources sources) {
    return
        [sources = std::move(sources)](const HttpRequest& request) -> std::optional<HttpResponse> {
            const std::string& path = request.Path;
            // The version in this content type names the Prometheus text format, which scrapers
            // use to choose a parser.
            if (path == "/metrics")
                return Page(sources.MetricsText(), "text/plain; version=0.0.4; charset=utf-8");
            // Both spellings can serve the same page because it links its stylesheet and script by
            // absolute path.
            if (path == "/status" || path == "/status/")
                return Page(kHtml, "text/html; charset=utf-8");
            if (path == "/status/status.css") return Page(kCss, "text/css; charset=utf-8");
            if (path == "/status/status.js") return Page(kJs, "text/javascript; charset=utf-8");
            if (path == "/status/nodes.json") return Page(sources.NodesJson(), "application/json");
            // An empty result lets ServerCore::Answer go on to the app's routes and the files; a
            // 404 response here would end the search.
            return std::nullopt;
        };
}

}  // namespace net
