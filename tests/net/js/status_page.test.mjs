// The live status page in a real headless chromium, driven over the DevTools protocol: players
// written from docs/protocol.md fill rooms on a yomibi-server, the page lists the rooms with
// their city and fill, and updates when another player joins. It loads nothing from elsewhere
// and never shows a rejoin secret or a player's address.
// usage: node status_page.test.mjs SERVER_BINARY CHROMIUM [SCREENSHOT.png]
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";
import WebSocket from "ws";
import { encode, decodeMulti } from "@msgpack/msgpack";

const [serverBin, chromiumBin, screenshotPath] = process.argv.slice(2);
const T = { SetNickName: 10, JoinOrCreateRoom: 13, Welcome: 100, JoinedRoom: 104, JoinRoomFailed: 105 };

const children = [];
const tmp = mkdtempSync(join(tmpdir(), "yomibi-status-"));
function cleanUp() {
  for (const c of children) if (c.exitCode === null) c.kill("SIGKILL");
  // chromium may still be writing its profile as it exits.
  rmSync(tmp, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}
function fail(why) {
  console.error("FAIL: " + why);
  cleanUp();
  process.exit(1);
}
const deadline = setTimeout(() => fail("timed out"), 60000);

function lineMatching(stream, child, re, what) {
  return new Promise((resolve, reject) => {
    let buffered = "";
    stream.on("data", (chunk) => {
      buffered += chunk;
      const m = buffered.match(re);
      if (m) resolve(m);
    });
    child.on("exit", (code) => reject(new Error(`${what} exited (${code}) before saying ${re}\n${buffered}`)));
  });
}

// ---- the server
writeFileSync(join(tmp, "server.json"), JSON.stringify({ node_name: "node-a" }));
const server = spawn(serverBin, ["--port", "0", "--data", tmp]);
children.push(server);
server.stderr.resume();
const port = Number((await lineMatching(server.stdout, server, /listening on 127\.0\.0\.1:(\d+)/, "yomibi-server"))[1]);
const origin = `http://127.0.0.1:${port}`;

// ---- players
async function player(nick, room, options) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/`);
  ws.binaryType = "nodebuffer";
  const received = [];
  let wake = () => {};
  ws.on("message", (data) => {
    for (const m of decodeMulti(data)) received.push(m);
    wake();
  });
  ws.on("error", (e) => fail("WebSocket: " + e.message));
  await new Promise((r) => ws.on("open", r));
  const next = async (type) => {
    for (let seen = 0; ; ) {
      while (seen < received.length) {
        const m = received[seen++];
        if (m[0] === T.JoinRoomFailed) fail(`${nick} could not join: ${m[2]}`);
        if (m[0] === type) return m;
      }
      await new Promise((r) => (wake = r));
    }
  };
  await next(T.Welcome);
  ws.send(encode([T.SetNickName, nick]));
  ws.send(encode([T.JoinOrCreateRoom, room, options, "", []]));
  const joined = await next(T.JoinedRoom);
  // The local port of this player's connection: an address the page must never show.
  return { ws, secret: joined[10], address: `127.0.0.1:${ws._socket.localPort}` };
}
// [isVisible, isOpen, maxPlayers, props, propsForLobby, emptyRoomTtl, playerTtl, cleanup, broadcastAll]
const room = (city, max, visible = true) => [visible, true, max, { CityName: city }, ["CityName"], 0, 60000, true, true];
const players = [];
players.push(await player("Aki", "Kamo river", room("Kyoto", 4)));
players.push(await player("Ben", "Kamo river", room("Kyoto", 4)));
players.push(await player("Chie", "Harbour lights", room("Hakodate", 8)));
players.push(await player("Dai", "Friends only", room("Nara", 2, false)));
// Aki keeps talking (pings, ten a second): the room's rate of messages.
let pings = 0;
const talk = setInterval(() => players[0].ws.send(encode([30, pings++ % 100])), 100);

// ---- the browser, over the DevTools protocol
const flags = [
  "--headless", "--disable-gpu", "--disable-background-networking", "--no-first-run",
  "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--window-size=1100,760",
  `--user-data-dir=${join(tmp, "profile")}`, "--remote-debugging-port=0", "about:blank",
];
if (process.getuid && process.getuid() === 0) flags.unshift("--no-sandbox");  // chromium refuses root otherwise
const chromium = spawn(chromiumBin, flags, { stdio: ["ignore", "ignore", "pipe"] });
children.push(chromium);
const chromiumExit = new Promise((r) => chromium.on("exit", r));
const browserUrl = (await lineMatching(chromium.stderr, chromium, /DevTools listening on (ws:\/\/\S+)/, "chromium"))[1];
const cdp = new WebSocket(browserUrl, { perMessageDeflate: false });
await new Promise((r, j) => { cdp.on("open", r); cdp.on("error", j); });
let nextId = 1;
const pending = new Map();
const requested = [];
cdp.on("message", (data) => {
  const m = JSON.parse(data);
  if (m.id && pending.has(m.id)) {
    const { resolve, reject } = pending.get(m.id);
    pending.delete(m.id);
    m.error ? reject(new Error(JSON.stringify(m.error))) : resolve(m.result);
  } else if (m.method === "Network.requestWillBeSent") {
    requested.push(m.params.request.url);
  }
});
const call = (method, params = {}, sessionId) =>
  new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    cdp.send(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }));
  });
const { targetId } = await call("Target.createTarget", { url: "about:blank" });
const { sessionId } = await call("Target.attachToTarget", { targetId, flatten: true });
const page = (method, params) => call(method, params, sessionId);
await page("Network.enable");
await page("Page.enable");
await page("Page.navigate", { url: `${origin}/status` });

const evaluate = async (expression) => (await page("Runtime.evaluate", { expression, returnByValue: true })).result.value;
const roomRows = () =>
  evaluate(`[...document.querySelectorAll('#rooms tbody tr')].map(r => [...r.cells].map(c => c.textContent))`);
async function until(what, check) {
  const end = Date.now() + 20000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) fail(`the page never showed ${what}; rooms: ${JSON.stringify(await roomRows())}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The live rooms, fullest first, with their city, node and fill.
let rows = await until("both rooms", async () => {
  const r = await roomRows();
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
players.push(await player("Emi", "Kamo river", room("Kyoto", 4)));
rows = await until("the third player", async () => {
  const r = await roomRows();
  return r.length && r[0][3] === "3 / 4" ? r : null;
});
assert.equal(await evaluate(`document.querySelector('#rooms tbody tr .bar span').style.width`), "75%");
assert.equal(await evaluate(`document.getElementById('total-players').textContent`), "5");

// The talking room's rate of messages shows, the quiet one's stays at 0.
rows = await until("the talking room's rate", async () => {
  const r = await roomRows();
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
await call("Browser.close").catch(() => {});
await Promise.race([chromiumExit, new Promise((r) => setTimeout(r, 5000))]);
for (const p of players) p.ws.close();
server.kill("SIGTERM");
assert.equal(await new Promise((r) => server.on("exit", (code) => r(code))), 0, "yomibi-server stops cleanly");
clearTimeout(deadline);
cleanUp();
console.log(`PASS: the status page listed ${rows.length} rooms and followed a join; ${requested.length} requests, all to the server`);
