// A room client written from docs/protocol.md alone. It starts yomibi-server and the C++ peer,
// joins the peer's room and checks that the peer's calls arrive complete and in order.
// usage: node room_client.test.mjs SERVER_BINARY PEER_BINARY
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";
import WebSocket from "ws";
import { encode, decodeMulti } from "@msgpack/msgpack";

const [serverBin, peerBin] = process.argv.slice(2);
const T = {
  SetNickName: 10, JoinOrCreateRoom: 13, LeaveRoom: 14, Rpc: 22,
  Welcome: 100, JoinedRoom: 104, JoinRoomFailed: 105, PlayerEntered: 107, PlayerLeft: 108,
  ObjectCreated: 120, ObjectDestroyed: 121, RpcEvent: 122, Error: 140,
};
const MODE_VIA_SERVER = 1;

function fail(why) {
  console.error("FAIL: " + why);
  process.exit(1);
}
const deadline = setTimeout(() => fail("timed out"), 30000);

// Resolves with the first stdout line of `child` that matches `re`.
function lineMatching(child, re, what) {
  return new Promise((resolve, reject) => {
    let buffered = "";
    child.stdout.on("data", (chunk) => {
      buffered += chunk;
      const m = buffered.match(re);
      if (m) resolve(m);
    });
    child.on("exit", (code) => reject(new Error(`${what} exited (${code}) before saying ${re}`)));
  });
}

const dataDir = mkdtempSync(join(tmpdir(), "yomibi-js-"));
const server = spawn(serverBin, ["--host", "127.0.0.1", "--port", "0", "--data", dataDir]);
let serverLog = "";
server.stderr.on("data", (c) => (serverLog += c));
const port = Number((await lineMatching(server, /listening on 127\.0\.0\.1:(\d+)/, "yomibi-server"))[1]);

const peer = spawn(peerBin, [String(port)], { stdio: ["ignore", "pipe", "inherit"] });
const peerExit = new Promise((resolve) => peer.on("exit", resolve));
const objectId = Number((await lineMatching(peer, /ready (\d+)/, "the C++ peer"))[1]);

// ---- the client proper
const received = [];
let wake = () => {};
const ws = new WebSocket(`ws://127.0.0.1:${port}/`);
ws.binaryType = "nodebuffer";
ws.on("message", (data, isBinary) => {
  assert.ok(isBinary, "frames are binary");
  for (const message of decodeMulti(data)) received.push(message);  // one or more per frame
  wake();
});
ws.on("error", (e) => fail("WebSocket: " + e.message));
const send = (...fields) => ws.send(encode(fields));

let seen = 0;
// The next message (in arrival order) of one of `types`, skipping others.
async function next(...types) {
  for (;;) {
    while (seen < received.length) {
      const m = received[seen++];
      if (types.includes(m[0])) return m;
      if (m[0] === T.Error || m[0] === T.JoinRoomFailed) fail("server said " + JSON.stringify(m));
    }
    await new Promise((r) => (wake = r));
  }
}

await new Promise((r) => ws.on("open", r));
const welcome = await next(T.Welcome);
assert.equal(welcome[1], 1, "protocol version");

send(T.SetNickName, "Js#Node/Client");
const defaults = [true, true, 0, {}, [], 0, 0, true, true];
send(T.JoinOrCreateRoom, "JS", defaults, "", []);
const joined = await next(T.JoinedRoom);
assert.equal(joined[1], "JS");
assert.equal(joined[3], false, "the peer created the room");
const players = joined[8];
assert.deepEqual(players.map((p) => p[1]), ["Cpp#Peer/One", "Js#Node/Client"]);
const peerActor = players[0][0];
const myActor = joined[2];

// The object, then its kept call, before anything else.
const created = await next(T.ObjectCreated, T.RpcEvent);
assert.equal(created[0], T.ObjectCreated);
assert.equal(created[1], objectId);
assert.equal(created[2], peerActor);
assert.equal(created[3], "Sparkler");
assert.deepEqual(created[4], [1, 2, 3]);
const kept = await next(T.RpcEvent);
assert.deepEqual(kept.slice(1), [objectId, peerActor, "RPC_SetMaterialColor", [2, 5437]]);

// The numbered calls, in the order sent, local-first ones included.
for (let i = 0; i < 20; ++i) {
  const call = await next(T.RpcEvent);
  assert.equal(call[3], "RPC_SetSparklerInfo", `call ${i}`);
  const [state, anim, cur, old, color] = call[4];
  assert.deepEqual([state, anim, Number(cur), Number(old), color], [i, 0.25, 1.5, 0, -1], `call ${i} arguments`);
}
const done = await next(T.RpcEvent);
assert.deepEqual(done.slice(3), ["RPC_Done", ["東京"]]);

// This client speaks too: a call via the server comes back to it and reaches the peer.
send(T.Rpc, objectId, MODE_VIA_SERVER, "RPC_Ack", [myActor]);
const ack = await next(T.RpcEvent);
assert.deepEqual(ack.slice(1), [objectId, myActor, "RPC_Ack", [myActor]]);

// The peer leaves: its object goes, then the player.
assert.deepEqual(await next(T.ObjectDestroyed, T.PlayerLeft), [T.ObjectDestroyed, objectId]);
assert.deepEqual(await next(T.PlayerLeft), [T.PlayerLeft, peerActor]);
assert.equal(await peerExit, 0, "the C++ peer finished cleanly");

ws.close();
await new Promise((r) => ws.on("close", r));
server.kill("SIGTERM");
const serverCode = await new Promise((r) => server.on("exit", (code) => r(code)));
assert.equal(serverCode, 0, "yomibi-server stops cleanly on SIGTERM");
assert.match(serverLog, /connected from 127\.0\.0\.1/);
assert.match(serverLog, /disconnected \(closed\)/);
assert.match(serverLog, /SIGTERM, stopping/);
rmSync(dataDir, { recursive: true, force: true });
clearTimeout(deadline);
console.log(`PASS: ${received.length} messages from the server, calls in order`);
