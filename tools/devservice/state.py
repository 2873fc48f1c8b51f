"""Shared state of the development service: database, configuration, auth, request log and faults."""

import asyncio
import hashlib
import json
import os
import secrets
import shutil
import time

from aiohttp import web

import db as dbmod

DEFAULT_CONFIG = {
    "sse_ping_seconds": 15.0,       # comment line on the event stream; the client gives up after 40 s of silence
    "sse_replay_seconds": 120.0,    # a stream opened with last_id 0 gets only this recent backlog
    "ws_auth_seconds": 10.0,        # the first frame must be the auth frame within this time
    "qr_long_poll_seconds": 8.0,    # qr.php poll waits this long for a scan before answering "pending"
    "qr_lifetime_seconds": 120,
    "desktop_login_seconds": 300,
    "link_code_seconds": 300,
    "otp_seconds": 300,
    "otp_max_attempts": 5,
    "redeem_max_failures": 5,       # failed link-code redemptions per window before 429
    "redeem_window_seconds": 60,
    "max_upload_bytes": 64 * 1024 * 1024,
}


class ApiError(Exception):
    def __init__(self, status, message, **extra):
        super().__init__(message)
        self.status = status
        self.message = message
        self.extra = extra


def ok(**payload):
    body = {"success": True}
    body.update(payload)
    return web.json_response(body)


def token_hash(token):
    return hashlib.sha256(token.encode()).hexdigest()


def new_secret(nbytes=24):
    return secrets.token_urlsafe(nbytes)


def as_int(value, default=0):
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, int):
        return value
    if isinstance(value, str) and value.strip().lstrip("-").isdigit():
        return int(value.strip())
    return default


def as_bool(value):
    if isinstance(value, str):
        return value.strip().lower() in ("1", "true", "yes")
    return bool(value)


def digits(text):
    return "".join(ch for ch in str(text or "") if ch.isdigit())


async def drain(request):
    """Reads the rest of a refused body, however large, so the client gets to read the answer: a client sends
    its whole request before it reads a reply, and a connection closed under it would hide the refusal."""
    while await request.content.readany():
        pass


class EventHub:
    """Per-user event queues: stored with increasing ids and fanned out to live streams and sockets."""

    def __init__(self, state):
        self.state = state
        self.sse = {}   # user id -> set of Subscriber
        self.ws = {}    # user id -> set of Subscriber

    def push(self, user_id, event, to_sse=True, to_ws=True):
        db = self.state.db
        cur = db.execute("INSERT INTO events (user_id, payload, created) VALUES (?, ?, ?)",
                         (user_id, json.dumps(event), time.time()))
        event_id = cur.lastrowid
        if to_sse:
            for sub in list(self.sse.get(user_id, ())):
                sub.queue.put_nowait((event_id, event))
        if to_ws:
            for sub in list(self.ws.get(user_id, ())):
                sub.queue.put_nowait((event_id, event))
        return event_id

    def backlog(self, user_id, after_id, since):
        rows = self.state.db.execute(
            "SELECT id, payload FROM events WHERE user_id = ? AND id > ? AND created >= ? ORDER BY id",
            (user_id, after_id, since)).fetchall()
        return [(r["id"], json.loads(r["payload"])) for r in rows]

    def add(self, kind, sub):
        getattr(self, kind).setdefault(sub.user_id, set()).add(sub)

    def remove(self, kind, sub):
        subs = getattr(self, kind).get(sub.user_id)
        if subs is not None:
            subs.discard(sub)
            if not subs:
                del getattr(self, kind)[sub.user_id]

    def subscribers(self, kind, user_id=None):
        table = getattr(self, kind)
        if user_id is None:
            return [s for subs in table.values() for s in subs]
        return list(table.get(user_id, ()))

    def online(self, user_id):
        return bool(self.sse.get(user_id) or self.ws.get(user_id))


class Subscriber:
    def __init__(self, user_id, client=""):
        self.user_id = user_id
        self.client = client
        self.queue = asyncio.Queue()
        self.closed = asyncio.Event()   # set by the control interface to drop the connection
        self.opened = time.time()
        self.info = {}


class State:
    def __init__(self, db_path, uploads_dir):
        self.db_path = db_path
        self.uploads_dir = uploads_dir
        self.db = dbmod.connect(db_path)
        os.makedirs(uploads_dir, exist_ok=True)
        if dbmod.is_empty(self.db):
            dbmod.seed(self.db, uploads_dir)
        self.base_url = ""
        self.hub = EventHub(self)
        self.reset_memory()
        self.reset_hooks = []   # callables run after a reset, for modules that keep memory of their own

    def reset_memory(self):
        self.config = dict(DEFAULT_CONFIG)
        self.faults = []
        self.log = []
        self.log_seq = 0
        self.stalls = {"sse": {}, "ws": {}}   # user id or None (everyone) -> wake event
        self.turn_servers = []
        self.link_previews = {}
        self.update_feed = None
        self.update_archives = {}
        self.redeem_failures = []
        self.changed = asyncio.Event()

    def reset(self):
        for sub in self.hub.subscribers("sse") + self.hub.subscribers("ws"):
            sub.closed.set()
        for wake in list(self.stalls["sse"].values()) + list(self.stalls["ws"].values()):
            wake.set()
        shutil.rmtree(self.uploads_dir, ignore_errors=True)
        os.makedirs(self.uploads_dir, exist_ok=True)
        dbmod.reset(self.db, self.uploads_dir)
        self.reset_memory()
        for hook in self.reset_hooks:
            hook()

    def notify_changed(self):
        """Wakes long polls that wait for a sign-in flow to move on."""
        self.changed.set()
        self.changed = asyncio.Event()

    # --- users and tokens -------------------------------------------------------------------

    def user_row(self, user_id):
        return self.db.execute("SELECT * FROM users WHERE id = ?", (user_id,)).fetchone()

    def find_user(self, ref):
        """A user given to the control interface by id or user name."""
        if ref is None:
            return None
        if isinstance(ref, int) or (isinstance(ref, str) and ref.isdigit()):
            return self.user_row(int(ref))
        return self.db.execute("SELECT * FROM users WHERE lower(username) = lower(?)", (str(ref),)).fetchone()

    def user_json(self, row, full=True):
        if row is None:
            return None
        online = self.hub.online(row["id"])
        out = {
            "id": row["id"],
            "username": row["username"],
            "display_name": row["display_name"],
            "avatar": row["avatar"],
            "phone": row["phone"],
            "status_message": row["status_message"],
        }
        if full:
            out.update({
                "is_online": 1 if online else 0,
                "status": "online" if online else "offline",
                "is_verified": row["is_verified"],
                "is_ai_bot": row["is_ai_bot"],
                "is_whatsapp_shadow": row["is_whatsapp_shadow"],
            })
        return out

    def issue_token(self, user_id, device_name, platform="desktop"):
        token = new_secret(32)
        now = dbmod.now_text()
        self.db.execute(
            "INSERT INTO tokens (token_hash, user_id, device_id, device_name, platform, created_at, last_active)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)",
            (token_hash(token), user_id, "dev_" + secrets.token_hex(6), device_name or "Unknown device",
             platform or "desktop", now, now))
        return token

    def user_for_token(self, token):
        if not token:
            return None
        row = self.db.execute("SELECT user_id FROM tokens WHERE token_hash = ?", (token_hash(token),)).fetchone()
        if row is None:
            return None
        self.db.execute("UPDATE tokens SET last_active = ? WHERE token_hash = ?",
                        (dbmod.now_text(), token_hash(token)))
        return self.user_row(row["user_id"])

    def require_user(self, request):
        header = request.headers.get("Authorization", "")
        token = header[7:].strip() if header.startswith("Bearer ") else ""
        user = self.user_for_token(token)
        if user is None:
            raise ApiError(401, "Unauthorized")
        request["user_id"] = user["id"]
        request["token_hash"] = token_hash(token)
        return user

    # --- bodies -----------------------------------------------------------------------------

    async def read_json(self, request):
        """The JSON object body (empty when none); also recorded in the request log."""
        raw = await request.read()
        entry = request.get("log_entry")
        try:
            body = json.loads(raw.decode("utf-8")) if raw else {}
        except (UnicodeDecodeError, ValueError):
            if entry is not None:
                entry["body"] = raw.decode("utf-8", "replace")
            raise ApiError(400, "Invalid JSON body")
        if entry is not None:
            entry["body"] = body
        if not isinstance(body, dict):
            raise ApiError(400, "Expected a JSON object")
        return body

    async def read_multipart(self, request, subdir, limit=None):
        """Streams a multipart body to disk. Returns (fields, files); files map a field name to a dict."""
        limit = self.config["max_upload_bytes"] if limit is None else limit
        entry = request.get("log_entry")
        fields, files, summary = {}, {}, []
        if entry is not None:
            entry["body"] = {"fields": fields, "files": summary}
        try:
            reader = await request.multipart()
        except (AssertionError, ValueError, KeyError):
            raise ApiError(400, "Expected a multipart body")
        total = 0
        folder = os.path.join(self.uploads_dir, subdir)
        os.makedirs(folder, exist_ok=True)
        while True:
            part = await reader.next()
            if part is None:
                break
            if part.filename is None:
                fields[part.name] = (await part.read(decode=True)).decode("utf-8", "replace")
                continue
            original = os.path.basename(part.filename.replace("\\", "/")) or "file"
            ext = os.path.splitext(original)[1].lower()
            if not ext[1:].isalnum() or len(ext) > 8:
                ext = ""
            stored = secrets.token_hex(8) + ext
            path = os.path.join(folder, stored)
            size = 0
            with open(path, "wb") as out:
                while True:
                    chunk = await part.read_chunk(65536)
                    if not chunk:
                        break
                    size += len(chunk)
                    total += len(chunk)
                    if total > limit:
                        out.close()
                        os.remove(path)
                        summary.append({"field": part.name, "filename": original, "size": size, "too_large": True})
                        await drain(request)
                        raise ApiError(413, "File too large")
                    out.write(chunk)
            info = {"field": part.name, "filename": original, "stored": stored, "size": size,
                    "content_type": part.headers.get("Content-Type", ""),
                    "url": f"/uploads/{subdir}/{stored}"}
            files[part.name] = info
            summary.append({k: info[k] for k in ("field", "filename", "size", "content_type")})
        return fields, files

    def discard_upload(self, upload):
        try:
            os.remove(os.path.join(self.uploads_dir, upload["url"][len("/uploads/"):]))
        except OSError:
            pass

    # --- control helpers --------------------------------------------------------------------

    def take_fault(self, request):
        for fault in self.faults:
            if fault["method"] and fault["method"] != request.method:
                continue
            if fault["path"] != request.path:
                continue
            if any(request.query.get(k) != v for k, v in fault["query"].items()):
                continue
            if fault["times"] is not None:
                fault["times"] -= 1
                if fault["times"] <= 0:
                    self.faults.remove(fault)
            return fault
        return None

    def record_frame(self, user_id, text):
        """A frame received on the WebSocket relay, logged beside the HTTP requests."""
        try:
            body = json.loads(text)
        except ValueError:
            body = text
        return self._append({"method": "WS", "path": "/realtime/", "query": {}, "headers": {},
                             "user_id": user_id, "body": body})

    def _append(self, entry):
        self.log_seq += 1
        entry["seq"] = self.log_seq
        entry["time"] = time.time()
        self.log.append(entry)
        if len(self.log) > 5000:
            del self.log[:1000]
        return entry

    def record(self, request):
        return self._append({
            "method": request.method,
            "path": request.path,
            "query": dict(request.query),
            "headers": dict(request.headers),
            "body": None,
        })
