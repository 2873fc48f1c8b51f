"""The test control interface under /__test/ (loopback only). README.md lists every route."""

import asyncio
import base64
import hashlib
import ipaddress
import re
from datetime import datetime, timedelta, timezone
from urllib.parse import parse_qsl, urlsplit

import auth
import db as dbmod
import statuses
import whatsapp
from conversations import create_direct_conversation, member_row
from messages import create_message, message_json
from state import ApiError, as_bool, as_int, ok

ICE_HOST_RE = re.compile(r"^(?:stun|turns?):(?:\[([^\]]+)\]|([^:?]+))", re.IGNORECASE)


def is_loopback(host):
    if host in ("localhost",):
        return True
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False


def fault_target(path):
    """'messages.php?action=send' -> ('/api/messages.php', {'action': 'send'}); absolute paths stay."""
    parts = urlsplit(path)
    p = parts.path if parts.path.startswith("/") else "/api/" + parts.path
    return p, dict(parse_qsl(parts.query))


async def body_of(request):
    if not request.can_read_body:
        return {}
    try:
        body = await request.json()
    except ValueError:
        raise ApiError(400, "Control bodies are JSON objects")
    if not isinstance(body, dict):
        raise ApiError(400, "Control bodies are JSON objects")
    return body


def user_of(state, ref, required=True):
    row = state.find_user(ref)
    if row is None and required:
        raise ApiError(404, f"Unknown user: {ref}")
    return row


def route(table, path, methods=("POST",)):
    def wrap(handler):
        table.append((path, methods, handler))
        return handler
    return wrap


ROUTES = []


@route(ROUTES, "/__test/ping", ("GET", "POST"))
async def ping(state, body, request):
    return ok(base_url=state.base_url)


@route(ROUTES, "/__test/reset")
async def reset(state, body, request):
    state.reset()
    return ok()


@route(ROUTES, "/__test/config", ("GET", "POST"))
async def config(state, body, request):
    for key, value in body.items():
        if key not in state.config:
            raise ApiError(400, f"Unknown setting: {key}")
        state.config[key] = type(state.config[key])(value)
    return ok(config=state.config)


@route(ROUTES, "/__test/fail")
async def fail(state, body, request):
    if "path" not in body:
        raise ApiError(400, "Missing path")
    path, query = fault_target(str(body["path"]))
    query.update({str(k): str(v) for k, v in (body.get("query") or {}).items()})
    times = body.get("times", 1)
    fault = {
        "path": path, "query": query, "method": str(body.get("method") or "").upper(),
        "times": None if times is None else max(1, as_int(times, 1)),
        "status": as_int(body.get("status"), 500) if "status" in body or "delay_ms" not in body else None,
        "body": body.get("body"), "raw": body.get("raw"), "drop": as_bool(body.get("drop")),
        "delay_ms": as_int(body.get("delay_ms"), 0),
    }
    if fault["drop"]:
        fault["status"] = None
    state.faults.append(fault)
    return ok(fault=fault)


@route(ROUTES, "/__test/delay")
async def delay(state, body, request):
    body = dict(body)
    body["delay_ms"] = as_int(body.get("ms", body.get("delay_ms")), 0)
    return await fail(state, body, request)


@route(ROUTES, "/__test/clear-faults")
async def clear_faults(state, body, request):
    state.faults.clear()
    return ok()


@route(ROUTES, "/__test/received", ("GET", "POST"))
async def received(state, body, request):
    path = body.get("path", request.query.get("path", ""))
    method = str(body.get("method", request.query.get("method", ""))).upper()
    since = as_int(body.get("since", request.query.get("since")), 0)
    out = []
    for entry in state.log:
        if entry["seq"] <= since or (method and entry["method"] != method):
            continue
        if path:
            full = entry["path"] + ("?" + "&".join(f"{k}={v}" for k, v in entry["query"].items())
                                    if entry["query"] else "")
            if path not in full:
                continue
        out.append(entry)
    return ok(requests=out, last_seq=state.log_seq)


@route(ROUTES, "/__test/received/clear")
async def received_clear(state, body, request):
    state.log.clear()
    return ok(last_seq=state.log_seq)


@route(ROUTES, "/__test/token")
async def token(state, body, request):
    user = user_of(state, body.get("user"))
    value = state.issue_token(user["id"], str(body.get("device_name") or "Test device"),
                              str(body.get("platform") or "desktop"))
    return ok(token=value, user=state.user_json(user, full=False))


@route(ROUTES, "/__test/revoke")
async def revoke(state, body, request):
    user = user_of(state, body.get("user"))
    cur = state.db.execute("DELETE FROM tokens WHERE user_id = ?", (user["id"],))
    return ok(revoked=cur.rowcount)


@route(ROUTES, "/__test/push")
async def push(state, body, request):
    user = user_of(state, body.get("user"))
    event = body.get("event")
    if not isinstance(event, dict):
        raise ApiError(400, "event must be an object")
    event_id = state.hub.push(user["id"], event, to_sse=body.get("sse", True) is not False,
                              to_ws=body.get("ws", True) is not False)
    return ok(event_id=event_id)


@route(ROUTES, "/__test/send")
async def send(state, body, request):
    sender = user_of(state, body.get("from"))
    if body.get("to") is not None:
        conversation_id, _ = create_direct_conversation(state, sender["id"], user_of(state, body["to"])["id"])
    else:
        conversation_id = as_int(body.get("conversation_id"))
        member_row(state, conversation_id, sender["id"])
    row = create_message(state, conversation_id, sender["id"], str(body.get("type") or "text"),
                         str(body.get("content") or ""), file_path=body.get("file_path"),
                         file_name=body.get("file_name"), duration=as_int(body.get("duration") or 0),
                         reply_to_id=as_int(body.get("reply_to_id") or 0) or None,
                         wa_id=str(body.get("wa_id") or ""))
    return ok(message=message_json(state, row, sender["id"]), conversation_id=conversation_id)


@route(ROUTES, "/__test/bulk")
async def bulk(state, body, request):
    """Many group conversations of `user` with `with`, one message each, the newest holding `messages`."""
    owner = user_of(state, body.get("user"))
    other = user_of(state, body.get("with") or "bob")
    count = max(1, min(as_int(body.get("conversations") or 1), 20000))
    messages = max(1, min(as_int(body.get("messages") or 1), 100000))
    now = datetime.now(timezone.utc)
    db = state.db
    db.execute("BEGIN")
    created = []
    for i in range(count):
        at = dbmod.utc_text(now - timedelta(minutes=count - i + 1))
        cid = db.execute("INSERT INTO conversations (type, name, created_by, created_at) VALUES ('group', ?, ?, ?)",
                         (f"Group {i + 1}", owner["id"], at)).lastrowid
        db.executemany("INSERT INTO members (conversation_id, user_id, role) VALUES (?, ?, ?)",
                       ((cid, owner["id"], "admin"), (cid, other["id"], "member")))
        n = messages if i == count - 1 else 1
        start = now - timedelta(minutes=count - i) - timedelta(seconds=n)
        db.executemany(
            "INSERT INTO messages (conversation_id, sender_id, type, content, created_at) VALUES (?, ?, 'text', ?, ?)",
            ((cid, (owner if k % 3 == 0 else other)["id"], f"Message {k + 1} of group {i + 1}",
              dbmod.utc_text(start + timedelta(seconds=k + 1))) for k in range(n)))
        db.execute("UPDATE members SET last_read_id = (SELECT MAX(id) FROM messages WHERE conversation_id = ?)"
                   " WHERE conversation_id = ?", (cid, cid))
        created.append(cid)
    db.execute("COMMIT")
    return ok(conversation_ids=[created[0], created[-1]])


@route(ROUTES, "/__test/events", ("GET", "POST"))
async def events(state, body, request):
    user = user_of(state, body.get("user", request.query.get("user")))
    return ok(events=[{"id": i, "event": e} for i, e in state.hub.backlog(user["id"], 0, 0)])


@route(ROUTES, "/__test/connections", ("GET", "POST"))
async def connections(state, body, request):
    def describe(sub):
        return {"user_id": sub.user_id, "client": sub.client, "opened": sub.opened,
                "last_id": sub.info.get("last_id"), "holding": sub.info.get("held") is not None}
    return ok(sse=[describe(s) for s in state.hub.subscribers("sse")],
              ws=[describe(s) for s in state.hub.subscribers("ws")])


def stream_routes(kind):
    async def drop(state, body, request):
        ref = body.get("user")
        subs = state.hub.subscribers(kind, user_of(state, ref)["id"] if ref is not None else None)
        for sub in subs:
            sub.closed.set()
            if as_bool(body.get("abort")) and sub.info.get("transport") is not None:
                sub.info["transport"].abort()
        return ok(dropped=len(subs))

    async def stall(state, body, request):
        ref = body.get("user")
        key = user_of(state, ref)["id"] if ref is not None else None
        wake = state.stalls[kind].setdefault(key, asyncio.Event())
        seconds = body.get("seconds")
        if seconds is not None:
            asyncio.get_running_loop().call_later(float(seconds), lift, state, kind, key, wake)
        return ok()

    async def resume(state, body, request):
        ref = body.get("user")
        if ref is None:
            for key, wake in list(state.stalls[kind].items()):
                lift(state, kind, key, wake)
        else:
            key = user_of(state, ref)["id"]
            lift(state, kind, key, state.stalls[kind].get(key))
        return ok()

    route(ROUTES, f"/__test/{kind}/drop")(drop)
    route(ROUTES, f"/__test/{kind}/stall")(stall)
    route(ROUTES, f"/__test/{kind}/resume")(resume)


def lift(state, kind, key, wake):
    if wake is not None and state.stalls[kind].get(key) is wake:
        del state.stalls[kind][key]
        wake.set()


stream_routes("sse")
stream_routes("ws")


@route(ROUTES, "/__test/otp", ("GET", "POST"))
async def otp(state, body, request):
    phone = auth.normal_phone(body.get("phone", request.query.get("phone")))
    row = state.db.execute("SELECT code FROM otps WHERE phone = ?", (phone,)).fetchone()
    if row is None:
        raise ApiError(404, "No code for this number")
    return ok(code=row["code"])


def desktop_login_route(status):
    async def handler(state, body, request):
        user_id = user_of(state, body.get("user"))["id"] if status == "approved" else None
        request_id = auth.set_desktop_login(state, body.get("request_id"), status, user_id)
        return ok(request_id=request_id, status=status)
    return handler


for _name, _status in (("approve", "approved"), ("cancel", "cancelled"), ("expire", "expired"),
                       ("deliver", "delivered")):
    route(ROUTES, f"/__test/desktop-login/{_name}")(desktop_login_route(_status))


@route(ROUTES, "/__test/qr/scan")
async def qr_scan(state, body, request):
    token = auth.scan_qr(state, body.get("token"), user_of(state, body.get("user"))["id"])
    return ok(token=token)


@route(ROUTES, "/__test/qr/expire")
async def qr_expire(state, body, request):
    auth.expire_qr(state, body.get("token"))
    return ok()


@route(ROUTES, "/__test/link/generate")
async def link_generate(state, body, request):
    code, lifetime = auth.make_link_code(state, user_of(state, body.get("user"))["id"], "Phone", "android")
    return ok(code=code, expires_in=lifetime)


@route(ROUTES, "/__test/link/redeem")
async def link_redeem(state, body, request):
    """A new device types a code: its owner gets a pending request. Body: code, device_name, platform."""
    redeemed = auth.redeem_code(state, body.get("code"), body.get("device_name"), body.get("platform"))
    if redeemed is None:
        raise ApiError(404, "Invalid or expired code")
    return ok(**redeemed)


@route(ROUTES, "/__test/link/respond")
async def link_respond(state, body, request):
    request_id, status = auth.respond_link(state, body.get("request_id"), as_bool(body.get("approve", True)))
    return ok(request_id=request_id, status=status)


@route(ROUTES, "/__test/link/expire")
async def link_expire(state, body, request):
    state.db.execute("UPDATE link_codes SET expires_at = 0")
    q = "UPDATE link_requests SET expires_at = 0 WHERE status = 'pending'"
    if body.get("request_id"):
        state.db.execute(q + " AND request_id = ?", (body["request_id"],))
    else:
        state.db.execute(q)
    return ok()


@route(ROUTES, "/__test/update/archive")
async def update_archive(state, body, request):
    name = str(body.get("name") or "update.zip")
    if "/" in name or "\\" in name or name.startswith(".") or name == "latest.json":
        raise ApiError(400, "Invalid archive name")
    try:
        data = base64.b64decode(str(body.get("data_base64") or ""), validate=True)
    except ValueError:
        raise ApiError(400, "data_base64 is not Base64")
    state.update_archives[name] = data
    return ok(url=f"{state.base_url}/app-updates/desktop/{name}", sha256=hashlib.sha256(data).hexdigest(),
              size=len(data))


@route(ROUTES, "/__test/update/feed")
async def update_feed(state, body, request):
    if "raw" in body:
        state.update_feed = str(body["raw"])
    elif isinstance(body.get("feed"), dict):
        state.update_feed = body["feed"]
    elif body.get("feed", "") is None:
        state.update_feed = None
    else:
        raise ApiError(400, "Give feed (an object, or null to remove it) or raw")
    return ok()


@route(ROUTES, "/__test/turn")
async def turn(state, body, request):
    servers = body.get("iceServers")
    if not isinstance(servers, list):
        raise ApiError(400, "iceServers must be a list")
    for entry in servers:
        urls = entry.get("urls") if isinstance(entry, dict) else None
        for url in ([urls] if isinstance(urls, str) else urls or [None]):
            m = ICE_HOST_RE.match(str(url or ""))
            if not m or not is_loopback(m.group(1) or m.group(2)):
                raise ApiError(400, f"Only loopback ICE servers are allowed: {url}")
    state.turn_servers = servers
    return ok()


@route(ROUTES, "/__test/link-preview")
async def link_preview(state, body, request):
    if as_bool(body.get("clear")):
        state.link_previews.clear()
    previews = dict(body.get("previews") or {})
    if "url" in body:
        previews[str(body["url"])] = body.get("preview")
    for url, preview in previews.items():
        if preview is not None and not isinstance(preview, dict):
            raise ApiError(400, "A preview is an object or null")
        state.link_previews[url] = preview
    return ok(count=len(state.link_previews))


@route(ROUTES, "/__test/whatsapp")
async def wa(state, body, request):
    user = user_of(state, body.get("user"))
    whatsapp.set_connection(state, user["id"], connected=body.get("connected"), online=body.get("online"),
                            qr_raw=body.get("qr_raw"), phone=body.get("phone"))
    test = whatsapp.settings(state, user["id"])
    for key in ("qr", "qr_age", "connect_qr"):
        if key in body:
            test[key] = body[key]
    return ok(connection=dict(whatsapp.connection(state, user["id"])), **test)


@route(ROUTES, "/__test/status")
async def status_seed(state, body, request):
    """A status as if the user posted it, optionally some minutes in the past."""
    user = user_of(state, body.get("user"))
    type_ = str(body.get("type") or "text")
    if type_ not in statuses.STATUS_TYPES:
        raise ApiError(400, "Unknown status type")
    created = datetime.now(timezone.utc) - timedelta(minutes=float(body.get("minutes_ago") or 0))
    cur = state.db.execute(
        "INSERT INTO statuses (user_id, type, content, bg_color, media_url, channel, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)",
        (user["id"], type_, str(body.get("content") or ""), str(body.get("bg_color") or "#000000"),
         body.get("media_url") or None, str(body.get("channel") or ""), dbmod.utc_text(created)))
    row = state.db.execute("SELECT * FROM statuses WHERE id = ?", (cur.lastrowid,)).fetchone()
    return ok(status=statuses.status_json(row))


@route(ROUTES, "/__test/status/view")
async def status_view(state, body, request):
    user = user_of(state, body.get("user"))
    status_id = as_int(body.get("status_id"))
    if state.db.execute("SELECT 1 FROM statuses WHERE id = ?", (status_id,)).fetchone() is None:
        raise ApiError(404, "Status not found")
    state.db.execute("INSERT OR IGNORE INTO status_views (status_id, user_id) VALUES (?, ?)", (status_id, user["id"]))
    return ok()


@route(ROUTES, "/__test/status/views", ("GET", "POST"))
async def status_views(state, body, request):
    """Who viewed the statuses of a poster (`user`), or of one status (`status_id`)."""
    ref = body.get("user", request.query.get("user"))
    status_id = as_int(body.get("status_id", request.query.get("status_id")) or 0)
    query = ("SELECT v.status_id, u.username FROM status_views v JOIN statuses s ON s.id = v.status_id"
             " JOIN users u ON u.id = v.user_id WHERE ")
    if status_id:
        rows = state.db.execute(query + "v.status_id = ? ORDER BY v.status_id, u.username", (status_id,))
    else:
        poster = user_of(state, ref)
        rows = state.db.execute(query + "s.user_id = ? ORDER BY v.status_id, u.username", (poster["id"],))
    return ok(views=[{"status_id": r[0], "user": r[1]} for r in rows])


def register(app, router, state):
    for path, methods, handler in ROUTES:
        app.router.add_route("*", path, wrap(handler, methods))


def wrap(handler, methods):
    async def handle(request):
        if request.method not in methods:
            raise ApiError(405, "Method not allowed")
        state = request.app["state"]
        body = await body_of(request) if request.method == "POST" else {}
        return await handler(state, body, request)
    return handle
