#!/usr/bin/env python3
"""Loopback HTTPS servers for programs that cannot start them themselves (the
Windows tests under Wine): a ctest fixture's setup and cleanup.

Usage: https_fixture.py start FOLDER SERVERS.json
       https_fixture.py stop FOLDER

`start` makes fresh authorities (make_test_authority.sh) in FOLDER/authority,
writes the body files SERVERS.json names, starts one update_server.py per
server and writes FOLDER/servers.json: each server's base address and request
log, and the authority files. `stop` ends the servers.

SERVERS.json: {"files": {"name": size, ...},
               "servers": {"name": {"cert": "server", "routes": {...}}, ...}}
A route is update_server.py's; "body_file" names one of "files", and
"{name}" in a route stands for the base address of a server started before it.
"""
import json
import os
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LIFETIME = 900


def start(folder, spec_path):
    stop(folder)
    os.makedirs(folder, exist_ok=True)
    spec = json.load(open(spec_path))
    authority = os.path.join(folder, "authority")
    subprocess.run(["sh", os.path.join(HERE, "make_test_authority.sh"), authority], check=True)
    files = {}
    for name, size in spec.get("files", {}).items():
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(b"x" * size)
        files[name] = path
    out = {"ca": os.path.join(authority, "ca.pem"), "other_ca": os.path.join(authority, "other-ca.pem")}
    pids = []
    for name, server in spec["servers"].items():
        routes = json.dumps(server["routes"])
        for earlier, value in out.items():
            routes = routes.replace("{" + earlier + "}", value if isinstance(value, str) else value["base"])
        routes = json.loads(routes)
        for route in routes.values():
            if "body_file" in route:
                route["body_file"] = files[route["body_file"]]
        log = os.path.join(folder, name + "-requests.log")
        open(log, "w").close()
        config = {"cert": os.path.join(authority, server["cert"] + ".pem"),
                  "key": os.path.join(authority, server["cert"] + ".key"),
                  "routes": routes, "log": log, "lifetime": LIFETIME, "max_requests": 10000}
        config_path = os.path.join(folder, name + ".json")
        with open(config_path, "w") as config_file:
            json.dump(config, config_file)
        # Its own session and no share of the caller's output, so that ctest
        # does not wait for it.
        process = subprocess.Popen([sys.executable, os.path.join(HERE, "update_server.py"), config_path],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=open(os.path.join(folder, name + ".err"), "w"), start_new_session=True)
        pids.append(process.pid)
        with open(os.path.join(folder, "pids"), "w") as pid_file:
            pid_file.write("\n".join(str(pid) for pid in pids))
        port = process.stdout.readline().strip()
        if not port:
            sys.exit("https_fixture: the server " + name + " did not start")
        # By name: Wine's certificate check matches no IP address.
        out[name] = {"base": "https://localhost:" + port.decode(), "log": log}
    with open(os.path.join(folder, "servers.json"), "w") as servers:
        json.dump(out, servers, indent=1)


def stop(folder):
    path = os.path.join(folder, "pids")
    if not os.path.exists(path):
        return
    for line in open(path).read().split():
        try:
            os.kill(int(line), signal.SIGTERM)
        except ProcessLookupError:
            pass
    os.remove(path)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "start":
        start(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "stop":
        stop(sys.argv[2])
    else:
        sys.exit(__doc__)
