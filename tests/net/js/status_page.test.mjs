// The live status page in a real headless chromium, driven over the DevTools protocol: players
// written from docs/protocol.md fill rooms on a yomibi-server, the page lists the rooms with
// their city and fill, and updates when another player joins. It loads nothing from elsewhere
// and never shows a rejoin secret or a player's address.
// usage: node status_page.test.mjs SERVER_BINARY CHROMIUM [SCREENSHOT.png]
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import assert from "node:assert/strict";
import { harness, startServer, stopServer, room, player, openBrowser, roomRows, until } from "./status_browser.mjs";

const [serverBin, chromiumBin, screenshotPath] = process.argv.slice(2);
const h = harness("status");

// ---- the server
writeFileSync(join(h.tmp, "server.json"), JSON.stringify({ node_name: "node-a" }));
const { server, port } = await startServer(h, serverBin, ["--data", h.tmp]);
const origin = `http://127.0.0.1:${port}`;

// ---- players
const players = [];
players.push(await player(h, port, "Aki", "Kamo river", room("Kyoto", 4)));
players.push(await player(h, port, "Ben", "Kamo river", room("Kyoto", 4)));
players.push(await player(h, port, "Chie", "Harbour lights", room("Hakodate", 8)));
players.push(await player(h, port, "Dai", "Friends only", room("Nara", 2, false)));
// Aki keeps talking (pings, ten a second): the room's rate of messages.
let pings = 0;
const talk = setInterval(() => players[0].ping(pings++ % 100), 100);

// ---- the browser
const browser = await openBrowser(h, chromiumBin);
const { page, evaluate, requested } = browser;
await page("Page.navigate", { url: `${origin}/status` });

// The live rooms, fullest first, with their city, node and fill.
let rows = await until(h, browser, "both rooms", async () => {
  const r = await roomRows(browser);
  return r.length === 2 && r[0][3] === "2 / 4" ? r : null;
});
assert.deepEqual(rows.map((r) => r.slice(0, 4)), [
  ["Kamo river", "Kyoto", "node-a", "2 / 4"],
  ["Harbour lights", "Hakodate", "node-a", "1 / 8"],
]);
assert.equal(await evaluate(`document.querySelector('#rooms tbody tr .bar span').style.width`), "50%");
const nodes = await evaluate(`[...document.querySelectorAll('#nodes tbody tr')].map(r => r.cells[0].textContent)`);
assert.deepEqual(nodes, ["node-a (this node)"], "one node: this one");
assert.equal(await evaluate(`document.getElementById('total-players').textContent`), "4");
assert.match(await evaluate(`document.getElementById('unlisted').textContent`), /^1 room is not listed/);

// Another player joins: the page follows without a reload.
players.push(await player(h, port, "Emi", "Kamo river", room("Kyoto", 4)));
rows = await until(h, browser, "the third player", async () => {
  const r = await roomRows(browser);
  return r.length && r[0][3] === "3 / 4" ? r : null;
});
assert.equal(await evaluate(`document.querySelector('#rooms tbody tr .bar span').style.width`), "75%");
assert.equal(await evaluate(`document.getElementById('total-players').textContent`), "5");

// The talking room's rate of messages shows, the quiet one's stays at 0.
rows = await until(h, browser, "the talking room's rate", async () => {
  const r = await roomRows(browser);
  return r.length === 2 && Number(r[0][5]) > 0 ? r : null;
});
assert.equal(rows[1][5], "0.0");

// Nothing secret on the page or in its data; nothing fetched from elsewhere.
const html = await evaluate("document.documentElement.outerHTML");
const json = await (await fetch(`${origin}/status/nodes.json`)).text();
for (const p of players) {
  assert.ok(p.secret.length === 32, "the rooms keep players, so each has a rejoin secret");
  for (const [what, text] of [["page", html], ["nodes.json", json]]) {
    assert.ok(!text.includes(p.secret), `a rejoin secret on the ${what}`);
    assert.ok(!text.includes(p.address), `a player's address on the ${what}`);
  }
}
assert.ok(!html.includes("Friends only") && !json.includes("Friends only"), "an unlisted room's name is not shown");
assert.ok(requested.length >= 3, "the page, its style, script and data were fetched");
for (const url of requested) assert.ok(url.startsWith(origin + "/"), `fetched from elsewhere: ${url}`);

if (screenshotPath) {
  const shot = await page("Page.captureScreenshot", { format: "png" });
  writeFileSync(screenshotPath, Buffer.from(shot.data, "base64"));
}

clearInterval(talk);
await browser.close();
for (const p of players) p.ws.close();
assert.equal(await stopServer(server), 0, "yomibi-server stops cleanly");
h.done();
console.log(`PASS: the status page listed ${rows.length} rooms and followed a join; ${requested.length} requests, all to the server`);
