// The status page of a cluster in a real headless chromium: redis-server and two yomibi-server
// nodes on loopback, rooms on both made by players written from docs/protocol.md. Node 1's page
// lists both nodes and the rooms of both, follows a player joining on node 2 without a reload,
// and drops node 2 when it dies. No rejoin secret or address on any page.
// usage: node status_cluster.test.mjs SERVER_BINARY CHROMIUM [SCREENSHOT.png]
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import assert from "node:assert/strict";
import {
  harness, freePort, lineMatching, startServer, stopServer, room, player, openBrowser, roomRows, nodeRows, until,
} from "./status_browser.mjs";

const [serverBin, chromiumBin, screenshotPath] = process.argv.slice(2);
const h = harness("status-cluster");

// ---- Redis and two nodes sharing it
const redisPort = await freePort();
const redis = h.start("redis-server", ["--port", String(redisPort), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no"]);
await lineMatching(redis.stdout, redis, /Ready to accept connections/, "redis-server");
async function node(name) {
  const port = await freePort();
  const config = join(h.tmp, `${name}.json`);
  // A short time to live: a node polls the others every quarter of it, and a dead one goes soon.
  writeFileSync(config, JSON.stringify({ node_name: name, cluster_ttl_ms: 800, cluster_lobby_flush_ms: 20 }));
  return startServer(h, serverBin, [
    "--data", h.tmp, "--config", config, "--redis", `redis://127.0.0.1:${redisPort}`,
    "--public-url", `ws://127.0.0.1:${port}/`,
  ], port);
}
const one = await node("node-1");
const two = await node("node-2");
const origin = `http://127.0.0.1:${one.port}`;

// ---- rooms on both nodes
const players = [];
players.push(await player(h, one.port, "Aki", "Kamo river", room("Kyoto", 4)));
players.push(await player(h, one.port, "Ben", "Kamo river", room("Kyoto", 4)));
players.push(await player(h, one.port, "Chie", "Star festival", room("Sendai", 6)));
players.push(await player(h, two.port, "Dai", "Harbour lights", room("Hakodate", 8)));
players.push(await player(h, two.port, "Emi", "Friends only", room("Nara", 2, false)));
// Aki and Dai keep talking (pings, ten a second): their rooms' rates of messages.
let pings = 0;
const talk = setInterval(() => {
  players[0].ping(pings % 100);
  players[3].ping(pings++ % 100);
}, 100);

// ---- node 1's page
const browser = await openBrowser(h, chromiumBin);
const { page, evaluate, requested } = browser;
await page("Page.navigate", { url: `${origin}/status` });
const cellsOf = (rows, name) => rows.find((r) => r[0] === name);

// Both nodes, and the rooms of both with their city, node and fill, the fullest first.
let nodes = await until(h, browser, "both nodes", async () => {
  const n = await nodeRows(browser);
  return n.length === 2 ? n : null;
});
assert.deepEqual(nodes.map((r) => r[0]), ["node-1 (this node)", "node-2"]);
let rows = await until(h, browser, "the rooms of both nodes", async () => {
  const r = await roomRows(browser);
  return r.length === 3 ? r : null;
});
assert.deepEqual(rows.map((r) => r.slice(0, 4)), [
  ["Kamo river", "Kyoto", "node-1", "2 / 4"],
  ["Harbour lights", "Hakodate", "node-2", "1 / 8"],
  ["Star festival", "Sendai", "node-1", "1 / 6"],
]);
// Node 2's totals and its unlisted room come with its report, which may follow its listings.
nodes = await until(h, browser, "node 2's totals", async () => {
  const n = await nodeRows(browser);
  return n.length === 2 && n[1][2] === "2" && n[1][3] === "2" ? n : null;
});
assert.match(await evaluate(`document.getElementById('unlisted').textContent`), /^1 room is not listed/);

// The talking room on node 2 shows its rate on node 1's page.
await until(h, browser, "node 2's talking room's rate", async () => {
  const r = cellsOf(await roomRows(browser), "Harbour lights");
  return r && Number(r[5]) > 0;
});

// A player joins the room on node 2: node 1's page follows without a reload.
await evaluate("window.notReloaded = true");
players.push(await player(h, two.port, "Fumi", "Harbour lights", room("Hakodate", 8)));
rows = await until(h, browser, "the player who joined on node 2", async () => {
  const r = await roomRows(browser);
  const harbour = cellsOf(r, "Harbour lights");
  return harbour && harbour[3] === "2 / 8" ? r : null;
});
assert.equal(await evaluate("window.notReloaded"), true, "the page was not reloaded");
assert.equal(await evaluate(`document.querySelector('#rooms tbody tr[data-room="Harbour lights"] .bar span').style.width`), "25%");
await until(h, browser, "6 players in all", async () =>
  (await evaluate(`document.getElementById('total-players').textContent`)) === "6");

if (screenshotPath) {
  const shot = await page("Page.captureScreenshot", { format: "png" });
  writeFileSync(screenshotPath, Buffer.from(shot.data, "base64"));
}

// Nothing secret on either node's page or data: no rejoin secret, no address, no unlisted room.
const html = await evaluate("document.documentElement.outerHTML");
const texts = [["node 1's page", html]];
for (const [name, port] of [["node 1", one.port], ["node 2", two.port]])
  for (const path of ["/status/nodes.json", "/metrics"])
    texts.push([`${name}'s ${path}`, await (await fetch(`http://127.0.0.1:${port}${path}`)).text()]);
for (const [what, text] of texts) {
  for (const p of players) {
    assert.ok(p.secret.length === 32, "the rooms keep players, so each has a rejoin secret");
    assert.ok(!text.includes(p.secret), `a rejoin secret on ${what}`);
    assert.ok(!text.includes(p.address), `a player's address on ${what}`);
  }
  assert.ok(!text.includes("127.0.0.1"), `an address on ${what}`);
  assert.ok(!text.includes("Friends only"), `an unlisted room's name on ${what}`);
}
for (const url of requested) assert.ok(url.startsWith(origin + "/"), `fetched from elsewhere: ${url}`);

// Node 2 dies: its row and its rooms leave node 1's page once its keys expire.
clearInterval(talk);
for (const p of players.slice(3)) p.ws.removeAllListeners("error").on("error", () => {});  // theirs breaks
two.server.kill("SIGKILL");
await until(h, browser, "node 2 gone", async () => {
  const [n, r] = [await nodeRows(browser), await roomRows(browser)];
  return n.length === 1 && r.every((row) => row[2] === "node-1");
});

await browser.close();
for (const p of players) p.ws.close();
assert.equal(await stopServer(one.server), 0, "node 1 stops cleanly");
h.done();
console.log(`PASS: node 1's page listed 2 nodes and ${rows.length} rooms, followed a join on node 2 and dropped it when it died`);
