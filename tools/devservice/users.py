"""users.php and calls.php: people, contacts, profile, blocking and the call history."""

import re

import db as dbmod
from api import state_of
from state import ApiError, as_bool, as_int, digits, ok

USERNAME_RE = re.compile(r"^[A-Za-z0-9_.]{3,32}$")


def person(state, row, viewer_id):
    out = state.user_json(row)
    out["is_contact"] = 1 if state.db.execute("SELECT 1 FROM contacts WHERE user_id = ? AND contact_id = ?",
                                              (viewer_id, row["id"])).fetchone() else 0
    out["is_blocked"] = 1 if state.db.execute("SELECT 1 FROM blocks WHERE user_id = ? AND blocked_id = ?",
                                              (viewer_id, row["id"])).fetchone() else 0
    return out


async def search(request):
    state = state_of(request)
    user = state.require_user(request)
    q = request.query.get("q", "").strip().lstrip("@").lower()
    if len(q) < 1:
        return ok(users=[])
    like = f"%{q}%"
    rows = state.db.execute(
        "SELECT * FROM users WHERE is_whatsapp_shadow = 0 AND (lower(username) LIKE ? OR lower(display_name) LIKE ?"
        " OR (? != '' AND phone LIKE ?)) ORDER BY display_name LIMIT 50",
        (like, like, digits(q), "%" + digits(q) + "%")).fetchall()
    return ok(users=[person(state, r, user["id"]) for r in rows])


async def contacts(request):
    state = state_of(request)
    user = state.require_user(request)
    # Blocked people are listed too (flagged), so the blocked page can offer to unblock them.
    rows = state.db.execute(
        "SELECT u.* FROM users u WHERE u.id IN (SELECT contact_id FROM contacts WHERE user_id = ?"
        " UNION SELECT blocked_id FROM blocks WHERE user_id = ?) ORDER BY lower(u.display_name)",
        (user["id"], user["id"])).fetchall()
    return ok(contacts=[person(state, r, user["id"]) for r in rows])


async def update_profile(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    name = str(body.get("display_name") if body.get("display_name") is not None else user["display_name"]).strip()
    username = body.get("username")
    username = user["username"] if username is None else str(username).strip().lstrip("@")
    about = body.get("status_message")
    about = user["status_message"] if about is None else str(about)
    if not name:
        raise ApiError(400, "Please enter your name")
    if username == "":
        username = None
    if username is not None:
        if not USERNAME_RE.match(username):
            raise ApiError(400, "Usernames are 3 to 32 letters, digits, _ or .")
        taken = state.db.execute("SELECT id FROM users WHERE lower(username) = lower(?) AND id != ?",
                                 (username, user["id"])).fetchone()
        if taken:
            raise ApiError(409, "This username is taken")
    state.db.execute("UPDATE users SET display_name = ?, username = ?, status_message = ? WHERE id = ?",
                     (name, username, about, user["id"]))
    return ok(user=state.user_json(state.user_row(user["id"])))


async def upload_avatar(request):
    state = state_of(request)
    user = state.require_user(request)
    _, files = await state.read_multipart(request, "avatars")
    item = files.get("avatar")
    if item is None:
        raise ApiError(400, "Missing avatar")
    state.db.execute("UPDATE users SET avatar = ? WHERE id = ?", (item["url"], user["id"]))
    return ok(avatar=item["url"], user=state.user_json(state.user_row(user["id"])))


async def block(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    other = state.user_row(as_int(body.get("user_id")))
    if other is None or other["id"] == user["id"]:
        raise ApiError(404, "User not found")
    cur = state.db.execute("DELETE FROM blocks WHERE user_id = ? AND blocked_id = ?", (user["id"], other["id"]))
    if cur.rowcount == 0:
        state.db.execute("INSERT INTO blocks (user_id, blocked_id) VALUES (?, ?)", (user["id"], other["id"]))
    return ok(blocked=cur.rowcount == 0)


async def search_by_phone(request):
    state = state_of(request)
    state.require_user(request)
    wanted = digits(request.query.get("phone"))
    if len(wanted) < 6:
        raise ApiError(400, "Enter a valid phone number")
    for row in state.db.execute("SELECT * FROM users WHERE phone IS NOT NULL AND is_whatsapp_shadow = 0"):
        if digits(row["phone"]) == wanted:
            return ok(user=state.user_json(row))
    raise ApiError(404, "This number is not on Kestrivel")


async def add_contact(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    other = state.user_row(as_int(body.get("contact_id")))
    if other is None:
        raise ApiError(404, "User not found")
    if other["id"] == user["id"]:
        raise ApiError(400, "That's your own number")
    state.db.execute("INSERT OR IGNORE INTO contacts (user_id, contact_id) VALUES (?, ?)", (user["id"], other["id"]))
    return ok(user=state.user_json(other))


async def by_username(request):
    state = state_of(request)
    state.require_user(request)
    name = request.query.get("username", "").strip().lstrip("@")
    row = state.db.execute("SELECT * FROM users WHERE lower(username) = lower(?)", (name,)).fetchone()
    if row is None:
        raise ApiError(404, "User not found")
    return ok(user=state.user_json(row))


def call_json(state, row):
    caller, callee = state.user_row(row["caller_id"]), state.user_row(row["callee_id"])
    return {
        "id": row["id"], "caller_id": row["caller_id"], "callee_id": row["callee_id"],
        "caller_name": caller["display_name"], "caller_username": caller["username"], "caller_avatar": caller["avatar"],
        "callee_name": callee["display_name"], "callee_username": callee["username"], "callee_avatar": callee["avatar"],
        "type": row["type"], "status": row["status"], "duration": row["duration"],
        "conversation_id": row["conversation_id"], "created_at": row["created_at"],
    }


async def calls_list(request):
    state = state_of(request)
    user = state.require_user(request)
    rows = state.db.execute("SELECT * FROM calls WHERE caller_id = ? OR callee_id = ? ORDER BY id DESC LIMIT 200",
                            (user["id"], user["id"])).fetchall()
    return ok(calls=[call_json(state, r) for r in rows])


async def calls_log(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    peer = state.user_row(as_int(body.get("peer_id")))
    if peer is None or peer["id"] == user["id"]:
        raise ApiError(404, "User not found")
    type_ = "video" if body.get("type") == "video" else "audio"
    status = str(body.get("status") or "missed")
    if status not in ("answered", "missed", "rejected"):
        raise ApiError(400, "Unknown call status")
    duration = max(0, as_int(body.get("duration")))
    caller, callee = (user["id"], peer["id"]) if as_bool(body.get("is_outgoing", True)) else (peer["id"], user["id"])
    conversation_id = as_int(body.get("conversation_id"))
    members = {r[0] for r in state.db.execute("SELECT user_id FROM members WHERE conversation_id = ?",
                                              (conversation_id,))}
    if not {user["id"], peer["id"]} <= members:
        conversation_id = 0
    cur = state.db.execute(
        "INSERT INTO calls (caller_id, callee_id, type, status, duration, conversation_id, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)", (caller, callee, type_, status, duration, conversation_id, dbmod.now_text()))
    if conversation_id:
        # The chat shows the call as a call message written as kind|status|seconds.
        state.db.execute(
            "INSERT INTO messages (conversation_id, sender_id, type, content, created_at) VALUES (?, ?, 'call', ?, ?)",
            (conversation_id, caller, f"{type_}|{status}|{duration}", dbmod.now_text()))
    return ok(call_id=cur.lastrowid)


def register(app, router, state):
    router.action("users.php", "search", "GET")(search)
    router.action("users.php", "contacts", "GET")(contacts)
    router.action("users.php", "update_profile", "POST")(update_profile)
    router.action("users.php", "upload_avatar", "POST")(upload_avatar)
    router.action("users.php", "block", "POST")(block)
    router.action("users.php", "search_by_phone", "GET")(search_by_phone)
    router.action("users.php", "add_contact", "POST")(add_contact)
    router.action("users.php", "by_username", "GET")(by_username)
    router.action("calls.php", "list", "GET")(calls_list)
    router.action("calls.php", "log", "POST")(calls_log)
