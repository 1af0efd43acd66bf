// A client written from docs/protocol.md alone checks the documented limits, refusal codes and
// close codes of yomibi-server: per-address connections, ping floods, strict UTF-8 and finite
// numbers, the room master, room creation, a reader too slow, and SIGTERM.
// usage: node limits.test.mjs SERVER_BINARY
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";
import WebSocket from "ws";
import { encode, decodeMulti } from "@msgpack/msgpack";

const [serverBin] = process.argv.slice(2);
const T = {
  SetNickName: 10, JoinOrCreateRoom: 13, SetRoomState: 16, Instantiate: 20, Rpc: 22,
  Welcome: 100, JoinedRoom: 104, JoinRoomFailed: 105, RoomStateChanged: 111, RpcEvent: 122, Error: 140,
};
const fail = (why) => {
  console.error("FAIL: " + why + "\n--- server log:\n" + serverLog.slice(-3000));
  process.exit(1);
};
const deadline = setTimeout(() => fail("timed out at " + step), 100000);
let step = "start";

const dataDir = mkdtempSync(join(tmpdir(), "yomibi-limits-js-"));
writeFileSync(join(dataDir, "server.json"), JSON.stringify({
  max_connections_per_address: 6,
  rooms_created_per_minute: 2,
  flood_messages_per_second: 50, flood_burst_messages: 600,
  flood_bytes_per_second: 64 << 20, flood_burst_bytes: 64 << 20,
  max_outgoing_bytes: 1 << 20,
  close_grace_ms: 10000,
}));
const server = spawn(serverBin, ["--host", "127.0.0.1", "--port", "0", "--data", dataDir]);
let serverLog = "";
server.stderr.on("data", (c) => (serverLog += c));
const port = await new Promise((resolve, reject) => {
  let out = "";
  server.stdout.on("data", (c) => {
    out += c;
    const m = out.match(/listening on 127\.0\.0\.1:(\d+)/);
    if (m) resolve(Number(m[1]));
  });
  server.on("exit", (code) => reject(new Error("yomibi-server exited " + code)));
});

// One connection: every decoded message, and the close frame's code and reason.
function open() {
  const c = { got: [], closed: null, waiters: [] };
  c.ws = new WebSocket(`ws://127.0.0.1:${port}/`);
  c.ws.binaryType = "nodebuffer";
  const poke = () => c.waiters.splice(0).forEach((w) => w());
  c.ws.on("message", (data) => {
    for (const m of decodeMulti(data)) c.got.push(m);
    poke();
  });
  c.ws.on("close", (code, reason) => {
    c.closed = { code, reason: reason.toString() };
    poke();
  });
  c.ws.on("error", () => {});
  c.until = (pred, what) => new Promise((resolve) => {
    const check = () => (pred() ? resolve() : c.waiters.push(check));
    check();
  }).then(() => {}, () => fail(what));
  c.send = (...fields) => c.ws.send(encode(fields));
  c.sendRaw = (bytes) => c.ws.send(Buffer.from(bytes));
  c.last = (type) => [...c.got].reverse().find((m) => m[0] === type);
  c.count = (type) => c.got.filter((m) => m[0] === type).length;
  return c;
}
const welcomed = async (c) => {
  await c.until(() => c.count(T.Welcome) > 0 || c.closed, "no Welcome");
  return c;
};
const options = [true, true, 0, {}, [], 0, 0, true, true];
const enter = async (c, room) => {
  const before = c.count(T.JoinedRoom) + c.count(T.JoinRoomFailed);
  c.send(T.JoinOrCreateRoom, room, options, "", []);
  await c.until(() => c.count(T.JoinedRoom) + c.count(T.JoinRoomFailed) > before, "no answer to the join");
  return c.got.at(-1)[0] === T.JoinedRoom ? c.got.at(-1) : c.last(T.JoinedRoom);
};
const nextError = async (c, send) => {
  const before = c.count(T.Error);
  send();
  await c.until(() => c.count(T.Error) > before, "no Error");
  return c.last(T.Error);
};

// ---- strict UTF-8, finite numbers, the room master: code and field named
step = "strict UTF-8, finite numbers, the room master: code and field named";
const master = await welcomed(open());
const member = await welcomed(open());
const joinedM = await enter(master, "R");
assert.equal(joinedM[11], joinedM[2], "the creator is the room master (JoinedRoom's last field)");
const joinedN = await enter(member, "R");
assert.equal(joinedN[11], joinedM[2]);
// [10, str8 "C0 80"]: an overlong NUL.
let e = await nextError(member, () => member.sendRaw([0x92, 0x0a, 0xd9, 0x02, 0xc0, 0x80]));
assert.equal(e[1], 13);
assert.match(e[2], /SetNickName field 2 \(string\): string is not valid UTF-8/);
const view = joinedN[2] * 100000 + 1;
member.send(T.Instantiate, view, "Obj", [0, 0, 0], [0, 0, 0, 1], 0, []);
e = await nextError(member, () => member.send(T.Rpc, view, 1, "c", [NaN]));
assert.equal(e[1], 13);
assert.match(e[2], /not a finite number/);
e = await nextError(member, () => member.send(T.SetRoomState, false, null, null));
assert.equal(e[1], 16, "only the room master changes the room's state");
master.send(T.SetRoomState, null, null, 5);
await member.until(() => member.last(T.RoomStateChanged), "no RoomStateChanged");
assert.deepEqual(member.last(T.RoomStateChanged), [T.RoomStateChanged, true, true, 5, joinedM[2]]);

// ---- rooms created per minute: code 19 as JoinRoomFailed
step = "rooms created per minute: code 19 as JoinRoomFailed";
const maker = await welcomed(open());
await enter(maker, "made1");
maker.send(14);
await enter(maker, "made2");
maker.send(14);
await enter(maker, "made3");
assert.equal(maker.last(T.JoinRoomFailed)[1], 19);

// ---- a reader too slow: close 4000 once it reads again
step = "a reader too slow: close 4000 once it reads again";
const slow = await welcomed(open());
await enter(slow, "R");
slow.ws._socket.pause();
const sender = master;
sender.send(T.Instantiate, joinedM[2] * 100000 + 1, "Obj", [0, 0, 0], [0, 0, 0, 1], 0, []);
for (let i = 0; i < 400; ++i) sender.send(T.Rpc, joinedM[2] * 100000 + 1, 0, "big", ["x".repeat(60000)]);
await new Promise((r) => setTimeout(r, 1500));
slow.ws._socket.resume();
await slow.until(() => slow.closed, "the slow reader was not closed");
assert.equal(slow.closed.code, 4000);
assert.match(slow.closed.reason, /^too slow/);
assert.equal(master.closed, null, "the sender is served on");

// ---- connections per address: 1013 and no Welcome
step = "connections per address: 1013 and no Welcome";
const extra = [];
for (let i = 0; i < 4; ++i) extra.push(await welcomed(open()));
const refused = extra.find((c) => c.closed) ?? (await welcomed(open()));
await refused.until(() => refused.closed, "the connection past the limit was not closed");
assert.equal(refused.closed.code, 1013);
assert.match(refused.closed.reason, /^too many connections/);
assert.equal(refused.count(T.Welcome), 0);
for (const c of extra) c.ws.close();
await Promise.all(extra.map((c) => c.until(() => c.closed, "no close")));

// ---- a ping flood: close 1008
step = "a ping flood: close 1008";
const pinger = await welcomed(open());
for (let i = 0; i < 3000; ++i) pinger.ws.ping();
await pinger.until(() => pinger.closed, "the ping flood was not closed");
assert.equal(pinger.closed.code, 1008);
assert.match(pinger.closed.reason, /^flood/);

// ---- SIGTERM: every client is told the server goes away
step = "SIGTERM: every client is told the server goes away";
server.kill("SIGTERM");
await master.until(() => master.closed && member.closed, "no close on SIGTERM");
assert.equal(master.closed.code, 1001);
assert.equal(master.closed.reason, "server stopping");
await new Promise((r) => server.on("exit", r));
rmSync(dataDir, { recursive: true, force: true });
clearTimeout(deadline);
console.log("ok: limits and close codes as documented");
