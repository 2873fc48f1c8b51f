"""statuses.php and the relay's status post: 24-hour statuses grouped by poster."""

from datetime import datetime, timedelta, timezone

import db as dbmod
from api import state_of
from messages import require_whatsapp
from state import ApiError, as_int, ok

STATUS_TYPES = ("text", "image", "video")
LIFETIME = timedelta(hours=24)


def audience(state, user_id):
    """Whose statuses a user sees: their own, their contacts' and those of people they chat with."""
    ids = {user_id}
    ids.update(r[0] for r in state.db.execute("SELECT contact_id FROM contacts WHERE user_id = ?", (user_id,)))
    ids.update(r[0] for r in state.db.execute(
        "SELECT DISTINCT m2.user_id FROM members m1 JOIN members m2 ON m1.conversation_id = m2.conversation_id"
        " WHERE m1.user_id = ?", (user_id,)))
    blocked = {r[0] for r in state.db.execute("SELECT blocked_id FROM blocks WHERE user_id = ?", (user_id,))}
    return ids - blocked


def status_json(row):
    return {"id": row["id"], "type": row["type"], "content": row["content"], "bg_color": row["bg_color"],
            "media_url": row["media_url"], "created_at": row["created_at"], "channel": row["channel"]}


def groups_for(state, user_id):
    since = dbmod.utc_text(datetime.now(timezone.utc) - LIFETIME)
    groups = {}
    seen_by = audience(state, user_id)
    for row in state.db.execute("SELECT * FROM statuses WHERE created_at >= ? ORDER BY id", (since,)):
        if row["user_id"] in seen_by:
            groups.setdefault(row["user_id"], []).append(row)
    out = []
    for poster, rows in groups.items():
        viewed = all(state.db.execute("SELECT 1 FROM status_views WHERE status_id = ? AND user_id = ?",
                                      (r["id"], user_id)).fetchone() for r in rows)
        user = state.user_row(poster)
        out.append({
            "user": {"id": user["id"], "display_name": user["display_name"], "username": user["username"],
                     "avatar": user["avatar"]},
            "is_me": poster == user_id,
            "all_viewed": poster != user_id and viewed,
            "statuses": [status_json(r) for r in rows],
            "latest_at": rows[-1]["created_at"],
        })
    out.sort(key=lambda g: (g["is_me"], g["latest_at"]), reverse=True)
    return out


async def list_(request):
    state = state_of(request)
    user = state.require_user(request)
    return ok(groups=groups_for(state, user["id"]))


async def create(request, channel=""):
    state = state_of(request)
    user = state.require_user(request)
    if channel:
        require_whatsapp(state, user["id"])
    body = await state.read_json(request)
    type_ = str(body.get("type") or "text")
    if type_ not in STATUS_TYPES:
        raise ApiError(400, "Unknown status type")
    content = str(body.get("content") or "")
    media_url = str(body.get("media_url") or "") or None
    if type_ == "text" and not content.strip():
        raise ApiError(400, "Status is empty")
    if type_ != "text" and not media_url:
        raise ApiError(400, "Missing media_url")
    bg = str(body.get("bg_color") or "#000000")
    cur = state.db.execute(
        "INSERT INTO statuses (user_id, type, content, bg_color, media_url, channel, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)", (user["id"], type_, content, bg, media_url, channel, dbmod.now_text()))
    row = state.db.execute("SELECT * FROM statuses WHERE id = ?", (cur.lastrowid,)).fetchone()
    return ok(status=status_json(row), status_id=row["id"])


async def post(request):
    return await create(request)


async def wa_post_status(request):
    return await create(request, channel="whatsapp")


async def upload(request):
    state = state_of(request)
    state.require_user(request)
    _, files = await state.read_multipart(request, "statuses")
    item = files.get("file")
    if item is None:
        raise ApiError(400, "Missing file")
    return ok(url=item["url"], content_type=item["content_type"], size=item["size"])


async def view(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    row = state.db.execute("SELECT * FROM statuses WHERE id = ?", (as_int(body.get("status_id")),)).fetchone()
    if row is None or row["user_id"] not in audience(state, user["id"]):
        raise ApiError(404, "Status not found")
    if row["user_id"] != user["id"]:
        state.db.execute("INSERT OR IGNORE INTO status_views (status_id, user_id) VALUES (?, ?)",
                         (row["id"], user["id"]))
    return ok()


def register(app, router, state):
    router.action("statuses.php", "list", "GET")(list_)
    router.action("statuses.php", "post", "POST")(post)
    router.action("statuses.php", "upload", "POST")(upload)
    router.action("statuses.php", "view", "POST")(view)
    router.action("whatsapp-relay.php", "wa_post_status", "POST")(wa_post_status)
