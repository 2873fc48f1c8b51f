"""SQLite schema and the demo data a fresh database starts with."""

import os
import sqlite3
import struct
import zlib
from datetime import datetime, timedelta, timezone

SCHEMA = """
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT UNIQUE,
    display_name TEXT NOT NULL,
    phone TEXT,
    avatar TEXT,
    status_message TEXT NOT NULL DEFAULT '',
    is_ai_bot INTEGER NOT NULL DEFAULT 0,
    is_verified INTEGER NOT NULL DEFAULT 0,
    is_whatsapp_shadow INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL,
    device_id TEXT NOT NULL,
    device_name TEXT NOT NULL,
    platform TEXT NOT NULL,
    created_at TEXT NOT NULL,
    last_active TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS otps (
    phone TEXT PRIMARY KEY,
    code TEXT NOT NULL,
    method TEXT NOT NULL,
    expires_at REAL NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS desktop_logins (
    request_id TEXT PRIMARY KEY,
    poll_hash TEXT NOT NULL,
    device_name TEXT NOT NULL,
    status TEXT NOT NULL,
    user_id INTEGER,
    created REAL NOT NULL,
    expires_at REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS qr_logins (
    token TEXT PRIMARY KEY,
    status TEXT NOT NULL,
    user_id INTEGER,
    created REAL NOT NULL,
    expires_at REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS link_codes (
    code TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL,
    device_name TEXT NOT NULL,
    platform TEXT NOT NULL,
    initiator_device_id TEXT NOT NULL,
    created REAL NOT NULL,
    expires_at REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS link_requests (
    request_id TEXT PRIMARY KEY,
    poll_hash TEXT NOT NULL,
    code TEXT NOT NULL,
    owner_id INTEGER NOT NULL,
    device_name TEXT NOT NULL,
    platform TEXT NOT NULL,
    status TEXT NOT NULL,
    created REAL NOT NULL,
    expires_at REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS conversations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    type TEXT NOT NULL,
    name TEXT,
    avatar TEXT,
    description TEXT NOT NULL DEFAULT '',
    channel TEXT NOT NULL DEFAULT '',
    created_by INTEGER,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS members (
    conversation_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    role TEXT NOT NULL DEFAULT 'member',
    is_pinned INTEGER NOT NULL DEFAULT 0,
    is_muted INTEGER NOT NULL DEFAULT 0,
    hidden INTEGER NOT NULL DEFAULT 0,
    cleared_id INTEGER NOT NULL DEFAULT 0,
    last_read_id INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (conversation_id, user_id)
);
CREATE TABLE IF NOT EXISTS messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    conversation_id INTEGER NOT NULL,
    sender_id INTEGER NOT NULL,
    type TEXT NOT NULL DEFAULT 'text',
    content TEXT,
    file_path TEXT,
    file_name TEXT,
    duration INTEGER NOT NULL DEFAULT 0,
    reply_to_id INTEGER,
    wa_id TEXT NOT NULL DEFAULT '',
    is_edited INTEGER NOT NULL DEFAULT 0,
    is_deleted_for_all INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS messages_conv ON messages (conversation_id, id);
CREATE TABLE IF NOT EXISTS hidden_messages (
    message_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    PRIMARY KEY (message_id, user_id)
);
CREATE TABLE IF NOT EXISTS reactions (
    message_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    emoji TEXT NOT NULL,
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    UNIQUE (message_id, user_id)
);
CREATE TABLE IF NOT EXISTS stars (
    message_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    PRIMARY KEY (message_id, user_id)
);
CREATE TABLE IF NOT EXISTS contacts (
    user_id INTEGER NOT NULL,
    contact_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, contact_id)
);
CREATE TABLE IF NOT EXISTS blocks (
    user_id INTEGER NOT NULL,
    blocked_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, blocked_id)
);
CREATE TABLE IF NOT EXISTS statuses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    type TEXT NOT NULL,
    content TEXT NOT NULL DEFAULT '',
    bg_color TEXT NOT NULL DEFAULT '#000000',
    media_url TEXT,
    channel TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS status_views (
    status_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    PRIMARY KEY (status_id, user_id)
);
CREATE TABLE IF NOT EXISTS calls (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    caller_id INTEGER NOT NULL,
    callee_id INTEGER NOT NULL,
    type TEXT NOT NULL DEFAULT 'audio',
    status TEXT NOT NULL,
    duration INTEGER NOT NULL DEFAULT 0,
    conversation_id INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS wa_connections (
    user_id INTEGER PRIMARY KEY,
    connected INTEGER NOT NULL DEFAULT 0,
    online INTEGER NOT NULL DEFAULT 1,
    qr_raw TEXT,
    qr_created REAL,
    phone TEXT
);
CREATE TABLE IF NOT EXISTS events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    payload TEXT NOT NULL,
    created REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS events_user ON events (user_id, id);
"""

TABLES = [
    "users", "tokens", "otps", "desktop_logins", "qr_logins", "link_codes", "link_requests",
    "conversations", "members", "messages", "hidden_messages", "reactions", "stars", "contacts",
    "blocks", "statuses", "status_views", "calls", "wa_connections", "events",
]

# (username, display name, phone, status message, flags)
SEED_USERS = [
    ("alice", "Alice Archer", "+15550000001", "Hey there! I am using Kestrivel", {}),
    ("bob", "Bob Brown", "+15550000002", "At the gym", {}),
    ("carol", "Carol Chen", "+15550000003", "Busy", {"is_verified": 1}),
    ("dave", "Dave Diaz", "+15550000004", "", {}),
    ("kestrivel_ai", "Kestrivel AI", None, "Your smart AI assistant", {"is_ai_bot": 1, "is_verified": 1}),
    ("wa_923001234567", "Zara Khan", "+923001234567", "", {"is_whatsapp_shadow": 1}),
    ("wa_15557770001", "Omar Farouk", "+15557770001", "", {"is_whatsapp_shadow": 1}),
]


def utc_text(dt):
    return dt.strftime("%Y-%m-%d %H:%M:%S")


def now_text():
    return utc_text(datetime.now(timezone.utc))


def epoch_text(seconds):
    return utc_text(datetime.fromtimestamp(seconds, timezone.utc))


def connect(path):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    db = sqlite3.connect(path, isolation_level=None)
    db.row_factory = sqlite3.Row
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=NORMAL")
    db.executescript(SCHEMA)
    return db


def is_empty(db):
    return db.execute("SELECT COUNT(*) FROM users").fetchone()[0] == 0


def wipe(db):
    """Empties every table; event ids keep growing so a running client never sees an old id again."""
    db.execute("BEGIN")
    for table in TABLES:
        db.execute(f"DELETE FROM {table}")
    db.execute("DELETE FROM sqlite_sequence WHERE name != 'events'")
    db.execute("COMMIT")


def tiny_png(rgb=(232, 18, 53), size=8):
    """A small solid PNG, so seeded photos are real images."""
    raw = b"".join(b"\x00" + bytes(rgb) * size for _ in range(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def seed(db, uploads_dir):
    now = datetime.now(timezone.utc)

    def ago(**kw):
        return utc_text(now - timedelta(**kw))

    os.makedirs(os.path.join(uploads_dir, "messages"), exist_ok=True)
    os.makedirs(os.path.join(uploads_dir, "statuses"), exist_ok=True)
    with open(os.path.join(uploads_dir, "messages", "seed_beach.png"), "wb") as f:
        f.write(tiny_png((30, 144, 255)))
    with open(os.path.join(uploads_dir, "statuses", "seed_sunset.png"), "wb") as f:
        f.write(tiny_png((255, 140, 0)))

    db.execute("BEGIN")
    ids = {}
    for username, name, phone, about, flags in SEED_USERS:
        cur = db.execute(
            "INSERT INTO users (username, display_name, phone, status_message, is_ai_bot, is_verified,"
            " is_whatsapp_shadow, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            (username, name, phone, about, flags.get("is_ai_bot", 0), flags.get("is_verified", 0),
             flags.get("is_whatsapp_shadow", 0), ago(days=30)))
        ids[username] = cur.lastrowid
    a, b, c, d, ai = ids["alice"], ids["bob"], ids["carol"], ids["dave"], ids["kestrivel_ai"]
    zara, omar = ids["wa_923001234567"], ids["wa_15557770001"]

    def conv(type_, members, name=None, channel="", description=""):
        cur = db.execute(
            "INSERT INTO conversations (type, name, description, channel, created_by, created_at)"
            " VALUES (?, ?, ?, ?, ?, ?)", (type_, name, description, channel, members[0], ago(days=20)))
        for i, uid in enumerate(members):
            db.execute("INSERT INTO members (conversation_id, user_id, role) VALUES (?, ?, ?)",
                       (cur.lastrowid, uid, "admin" if i == 0 and type_ == "group" else "member"))
        return cur.lastrowid

    def msg(cid, sender, content, minutes, type_="text", **kw):
        cur = db.execute(
            "INSERT INTO messages (conversation_id, sender_id, type, content, file_path, file_name, duration,"
            " reply_to_id, wa_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            (cid, sender, type_, content, kw.get("file_path"), kw.get("file_name"), kw.get("duration", 0),
             kw.get("reply_to_id"), kw.get("wa_id", ""), ago(minutes=minutes)))
        return cur.lastrowid

    def read_all(cid, uid):
        db.execute("UPDATE members SET last_read_id = (SELECT COALESCE(MAX(id), 0) FROM messages"
                   " WHERE conversation_id = ?) WHERE conversation_id = ? AND user_id = ?", (cid, cid, uid))

    ab = conv("direct", [a, b])
    m1 = msg(ab, b, "Hey Alice! Are we still on for Saturday?", 180)
    msg(ab, a, "Yes! Can't wait", 175, reply_to_id=m1)
    m3 = msg(ab, b, "Look at this view", 170, type_="image", file_path="/uploads/messages/seed_beach.png",
             file_name="beach.png")
    db.execute("INSERT INTO reactions (message_id, user_id, emoji) VALUES (?, ?, ?)", (m3, a, "❤️"))
    msg(ab, a, "audio|answered|125", 120, type_="call")
    read_all(ab, a)
    read_all(ab, b)
    msg(ab, b, "Check out https://example.com/trip when you can", 30)
    msg(ab, b, "See you soon 👋", 25)

    ac = conv("direct", [a, c])
    msg(ac, c, "Did you finish the report?", 300)
    msg(ac, a, "Almost, sending it tonight", 290)
    read_all(ac, a)
    read_all(ac, c)

    trip = conv("group", [a, b, c], name="Weekend Trip", description="Planning the lake weekend")
    msg(trip, a, "Alice created the group", 600, type_="system")
    msg(trip, a, "Who is driving?", 500)
    msg(trip, c, "I can drive on Saturday", 490)
    msg(trip, b, "I'll bring snacks", 60)
    read_all(trip, a)
    read_all(trip, b)

    bot = conv("direct", [a, ai])
    msg(bot, ai, "Hi! I'm Kestrivel AI. Ask me anything.", 1000)
    read_all(bot, a)

    bc = conv("direct", [b, c])
    msg(bc, b, "Thanks for yesterday!", 400)

    wa = conv("direct", [a, zara], channel="whatsapp")
    msg(wa, zara, "Salam! Are you coming to the event?", 90, wa_id="wamid.SEED0001")
    msg(wa, a, "Yes, see you there", 85, wa_id="wamid.SEED0002")
    msg(wa, zara, "Great 😊", 80, wa_id="wamid.SEED0003")
    read_all(wa, a)
    wag = conv("group", [a, zara, omar], name="Family (WhatsApp)", channel="whatsapp")
    msg(wag, omar, "Dinner at 8?", 45, wa_id="wamid.SEED0004")
    msg(wag, zara, "Works for me", 40, wa_id="wamid.SEED0005")

    for owner, others in ((a, [b, c, d, ai]), (b, [a, c]), (c, [a, b]), (d, [a])):
        for other in others:
            db.execute("INSERT INTO contacts (user_id, contact_id) VALUES (?, ?)", (owner, other))

    db.execute("INSERT INTO statuses (user_id, type, content, bg_color, created_at) VALUES (?, 'text', ?, ?, ?)",
               (b, "Beach day! 🌊", "#7C3AED", ago(hours=2)))
    db.execute("INSERT INTO statuses (user_id, type, content, bg_color, media_url, created_at)"
               " VALUES (?, 'image', ?, '#000000', ?, ?)",
               (c, "Sunset", "/uploads/statuses/seed_sunset.png", ago(hours=5)))

    for caller, callee, status, duration, cid, mins in (
            (a, b, "answered", 125, ab, 120), (c, a, "missed", 0, ac, 240), (a, c, "rejected", 0, ac, 2000)):
        db.execute("INSERT INTO calls (caller_id, callee_id, type, status, duration, conversation_id, created_at)"
                   " VALUES (?, ?, 'audio', ?, ?, ?, ?)", (caller, callee, status, duration, cid, ago(minutes=mins)))

    db.execute("INSERT INTO wa_connections (user_id, connected, online, phone) VALUES (?, 1, 1, ?)",
               (a, "15550000001"))
    db.execute("COMMIT")


def reset(db, uploads_dir):
    wipe(db)
    seed(db, uploads_dir)
