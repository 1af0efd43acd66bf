// What the status-page browser tests share: child processes that are cleaned up on any end,
// players written from docs/protocol.md, and a headless chromium driven over the DevTools
// protocol.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import WebSocket from "ws";
import { encode, decodeMulti } from "@msgpack/msgpack";

export const T = { SetNickName: 10, JoinOrCreateRoom: 13, Ping: 30, Welcome: 100, JoinedRoom: 104, JoinRoomFailed: 105 };

// A temporary folder and the children started in it; `fail` ends the test, killing them all.
export function harness(name, timeoutMs = 60000) {
  const children = [];
  const tmp = mkdtempSync(join(tmpdir(), `yomibi-${name}-`));
  const cleanUp = () => {
    for (const c of children) if (c.exitCode === null && c.signalCode === null) c.kill("SIGKILL");
    // chromium may still be writing its profile as it exits.
    rmSync(tmp, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  const fail = (why) => {
    console.error("FAIL: " + why);
    cleanUp();
    process.exit(1);
  };
  const deadline = setTimeout(() => fail("timed out"), timeoutMs);
  // A failed assertion ends the test too, never leaving a server or browser behind.
  process.on("uncaughtException", (e) => fail(e.stack || String(e)));
  process.on("unhandledRejection", (e) => fail(e.stack || String(e)));
  const start = (bin, args, options) => {
    const child = spawn(bin, args, options);
    children.push(child);
    return child;
  };
  const done = () => {
    clearTimeout(deadline);
    cleanUp();
  };
  return { tmp, start, fail, done };
}

export function lineMatching(stream, child, re, what) {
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

// A port nobody listens on right now.
export function freePort() {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A yomibi-server on loopback (`port` 0: a free one); resolves to it and its port once it listens.
export async function startServer(h, serverBin, args, port = 0) {
  const server = h.start(serverBin, ["--port", String(port), ...args]);
  server.stderr.resume();
  const m = await lineMatching(server.stdout, server, /listening on 127\.0\.0\.1:(\d+)/, "yomibi-server");
  return { server, port: Number(m[1]) };
}

export function stopServer(server) {
  return new Promise((r) => {
    server.on("exit", (code) => r(code));
    server.kill("SIGTERM");
  });
}

// [isVisible, isOpen, maxPlayers, props, propsForLobby, emptyRoomTtl, playerTtl, cleanup, broadcastAll]
export const room = (city, max, visible = true) => [visible, true, max, { CityName: city }, ["CityName"], 0, 60000, true, true];

// A player that joins `name` on the server at `port`. Followed to another node when sent there
// (Redirect: the room lives on that node).
export async function player(h, port, nick, name, options) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/`);
  ws.binaryType = "nodebuffer";
  const received = [];
  let wake = () => {};
  ws.on("message", (data) => {
    for (const m of decodeMulti(data)) received.push(m);
    wake();
  });
  ws.on("error", (e) => h.fail("WebSocket: " + e.message));
  await new Promise((r) => ws.on("open", r));
  const next = async (type) => {
    for (let seen = 0; ; ) {
      while (seen < received.length) {
        const m = received[seen++];
        if (m[0] === T.JoinRoomFailed) h.fail(`${nick} could not join: ${m[2]}`);
        if (m[0] === type) return m;
      }
      await new Promise((r) => (wake = r));
    }
  };
  await next(T.Welcome);
  ws.send(encode([T.SetNickName, nick]));
  ws.send(encode([T.JoinOrCreateRoom, name, options, "", []]));
  const joined = await next(T.JoinedRoom);
  // The local port of this player's connection: an address the page must never show.
  return {
    ws,
    secret: joined[10],
    address: `127.0.0.1:${ws._socket.localPort}`,
    ping: (token) => ws.send(encode([T.Ping, token])),
  };
}

// A headless chromium with one page; `requested` collects every URL the page fetches.
export async function openBrowser(h, chromiumBin) {
  const flags = [
    "--headless", "--disable-gpu", "--disable-background-networking", "--no-first-run",
    "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--window-size=1100,760",
    `--user-data-dir=${join(h.tmp, "profile")}`, "--remote-debugging-port=0", "about:blank",
  ];
  if (process.getuid && process.getuid() === 0) flags.unshift("--no-sandbox");  // chromium refuses root otherwise
  const chromium = h.start(chromiumBin, flags, { stdio: ["ignore", "ignore", "pipe"] });
  const exited = new Promise((r) => chromium.on("exit", r));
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
  const evaluate = async (expression) =>
    (await page("Runtime.evaluate", { expression, returnByValue: true })).result.value;
  const close = async () => {
    await call("Browser.close").catch(() => {});
    await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
  };
  return { page, evaluate, requested, close };
}

// The rooms table and the nodes table as text, a row an array of cells.
export const roomRows = (b) =>
  b.evaluate(`[...document.querySelectorAll('#rooms tbody tr')].map(r => [...r.cells].map(c => c.textContent))`);
export const nodeRows = (b) =>
  b.evaluate(`[...document.querySelectorAll('#nodes tbody tr')].map(r => [...r.cells].map(c => c.textContent))`);

// Resolves to check()'s first truthy value, looking every 100 ms; fails after 20 s.
export async function until(h, b, what, check) {
  const end = Date.now() + 20000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) h.fail(`the page never showed ${what}; rooms: ${JSON.stringify(await roomRows(b))}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
