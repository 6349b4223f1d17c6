// Loopback HTTPS release servers and signing keys for the updater's end-to-end
// tests and figures: tests/support/update_server.py with certificates made by
// tests/support/make_test_authority.sh, keys made by the minisign tool.

import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const support = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "support");
export const feedPath = "/releases/latest/download/latest.json";
export const testFeedPath = "/releases/download/updater-test/latest-test.json";

// The throw-away authority and server certificate, in `<work>/tls`.
export function makeAuthority(work) {
  execFileSync("sh", [path.join(support, "make_test_authority.sh"), path.join(work, "tls")]);
  return path.join(work, "tls", "ca.pem");
}

// A signing key; `sign` answers the .minisig file.
export function makeKey(work, name) {
  const dir = path.join(work, name);
  mkdirSync(dir);
  execFileSync("minisign", ["-G", "-W", "-q", "-p", path.join(dir, "key.pub"), "-s", path.join(dir, "key.sec")]);
  return {
    publicBase64: readFileSync(path.join(dir, "key.pub")).toString("base64"),
    sign(file) {
      execFileSync("minisign", ["-S", "-q", "-s", path.join(dir, "key.sec"), "-m", file, "-x", `${file}.${name}.minisig`], {
        stdio: ["ignore", "ignore", "inherit"],
      });
      return readFileSync(`${file}.${name}.minisig`);
    },
  };
}

// Starts a server on a free loopback port with the routes given (see
// update_server.py); it ends by itself after `lifetime` seconds or `maxRequests`
// requests, or by `kill`.
export async function startServer(work, name, routes, { lifetime = 120, maxRequests = 50 } = {}) {
  const log = path.join(work, `${name}.log`);
  writeFileSync(log, "");
  const config = path.join(work, `${name}.json`);
  writeFileSync(
    config,
    JSON.stringify({
      routes,
      cert: path.join(work, "tls", "server.pem"),
      key: path.join(work, "tls", "server.key"),
      log,
      lifetime,
      max_requests: maxRequests,
    }),
  );
  const child = spawn("python3", [path.join(support, "update_server.py"), config], { stdio: ["ignore", "pipe", "inherit"] });
  const port = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(Number(text.trim().split("\n")[0]));
    });
    child.on("exit", () => reject(new Error("the update server ended")));
  });
  const requests = () =>
    readFileSync(log, "utf8")
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  return { base: `https://127.0.0.1:${port}/`, requests, kill: () => child.kill() };
}

// A release feed offering 0.4.3 with the package at `<base>package.exe`.
export function feedFor(base, signature) {
  return {
    version: "0.4.3",
    notes: "Loopback release",
    platforms: { "windows-x86_64": { url: `${base}package.exe`, signature: signature.toString("base64") } },
  };
}
