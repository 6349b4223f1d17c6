#!/usr/bin/python3
# A stand-in tray host for end-to-end tests: owns org.kde.StatusNotifierWatcher
# on the session bus it runs on (start it under dbus-run-session), reports the
# items that register, and reads and clicks their dbusmenu on request.
#
# Output is one JSON object a line: first {"address": ...} once the name is
# owned, then {"registered": {"bus", "path"}} per item. Input is one JSON
# request a line, answered by one line:
#   {"op": "item"}                    the item's Title, Status, IconName, IconThemePath, Menu
#   {"op": "layout"}                  the menu's entries: [{"id", "type", "label", "enabled", "visible"}]
#   {"op": "click", "label": "..."}   sends Event "clicked" to the entry with that label
# Errors answer {"error": "..."}.

import json
import os
import sys
import threading

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

connection = None
items = []  # (bus name, object path)


def say(value):
    sys.stdout.write(json.dumps(value) + "\n")
    sys.stdout.flush()


def on_method(conn, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        (service,) = parameters.unpack()
        if service.startswith("/"):
            bus, item_path = sender, service
        else:
            bus, item_path = service, "/StatusNotifierItem"
        items.append((bus, item_path))
        conn.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                         GLib.Variant("(s)", (bus + item_path,)))
        say({"registered": {"bus": bus, "path": item_path}})
    invocation.return_value(None)


def on_property(conn, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", [bus + item_path for bus, item_path in items])
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


def item_property(name):
    bus, item_path = items[-1]
    reply = connection.call_sync(bus, item_path, "org.freedesktop.DBus.Properties", "Get",
                                 GLib.Variant("(ss)", (ITEM, name)), GLib.VariantType("(v)"),
                                 Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def layout():
    bus, _ = items[-1]
    reply = connection.call_sync(bus, item_property("Menu"), MENU, "GetLayout",
                                 GLib.Variant("(iias)", (0, -1, [])), None,
                                 Gio.DBusCallFlags.NONE, 5000, None)
    _, (_, _, children) = reply.unpack()
    entries = []
    for child in children:
        entry_id, props, _ = child
        entries.append({
            "id": entry_id,
            "type": props.get("type", "standard"),
            "label": props.get("label"),
            "enabled": props.get("enabled", True),
            "visible": props.get("visible", True),
        })
    return entries


def click(label):
    matching = [entry for entry in layout() if entry["label"] == label]
    if not matching:
        raise ValueError(f"no menu entry labelled {label!r}")
    bus, _ = items[-1]
    entry_id = matching[0]["id"]
    connection.call_sync(bus, item_property("Menu"), MENU, "Event",
                         GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)), None,
                         Gio.DBusCallFlags.NONE, 5000, None)
    return entry_id


def answer(line):
    try:
        request = json.loads(line)
        if not items:
            raise ValueError("no item has registered")
        op = request.get("op")
        if op == "item":
            say({name: item_property(name) for name in ("Title", "Status", "IconName", "IconThemePath", "Menu")})
        elif op == "layout":
            say({"layout": layout()})
        elif op == "click":
            say({"clicked": click(request["label"])})
        else:
            raise ValueError(f"unknown op {op!r}")
    except Exception as error:  # every failure is an answer, never the end of the host
        say({"error": str(error)})
    return False


def read_requests(loop):
    for line in sys.stdin:
        GLib.idle_add(answer, line)
    GLib.idle_add(loop.quit)


def main():
    global connection
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    connection.register_object("/StatusNotifierWatcher", node.interfaces[0], on_method, on_property, None)

    def acquired(*_):
        say({"address": os.environ["DBUS_SESSION_BUS_ADDRESS"]})
        threading.Thread(target=read_requests, args=(loop,), daemon=True).start()

    Gio.bus_own_name_on_connection(connection, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.NONE, acquired, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
