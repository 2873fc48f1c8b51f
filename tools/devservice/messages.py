"""messages.php and whatsapp-relay.php: listing, sending, editing and reacting to messages."""

import secrets

import db as dbmod
from api import state_of
from conversations import conversation_for, member_ids, member_row, visible_messages_sql
from state import ApiError, as_bool, as_int, ok

MESSAGE_TYPES = ("text", "image", "video", "audio", "voice", "file")


def reactions_of(state, message_id):
    out = {}
    for row in state.db.execute("SELECT emoji, user_id FROM reactions WHERE message_id = ? ORDER BY seq",
                                (message_id,)):
        out.setdefault(row["emoji"], []).append(row["user_id"])
    return out


def message_json(state, row, viewer_id):
    sender = state.user_row(row["sender_id"])
    deleted = bool(row["is_deleted_for_all"])
    out = {
        "id": row["id"],
        "conversation_id": row["conversation_id"],
        "sender_id": row["sender_id"],
        "sender_name": sender["display_name"] if sender else None,
        "sender_username": sender["username"] if sender else None,
        "sender_avatar": sender["avatar"] if sender else None,
        "type": row["type"],
        "content": "" if deleted else row["content"],
        "file_path": None if deleted else row["file_path"],
        "file_name": None if deleted else row["file_name"],
        "duration": row["duration"],
        "status": "sent",
        "reply_to_id": row["reply_to_id"],
        "reactions": reactions_of(state, row["id"]),
        "is_starred": 1 if state.db.execute("SELECT 1 FROM stars WHERE message_id = ? AND user_id = ?",
                                            (row["id"], viewer_id)).fetchone() else 0,
        "is_edited": row["is_edited"],
        "is_deleted_for_all": row["is_deleted_for_all"],
        "is_deleted": 0,
        "wa_id": row["wa_id"],
        "created_at": row["created_at"],
    }
    if row["sender_id"] == viewer_id:
        read = state.db.execute("SELECT 1 FROM members WHERE conversation_id = ? AND user_id != ?"
                                " AND last_read_id >= ?", (row["conversation_id"], viewer_id, row["id"])).fetchone()
        out["status"] = "read" if read else "sent"
    if row["reply_to_id"]:
        target = state.db.execute("SELECT * FROM messages WHERE id = ?", (row["reply_to_id"],)).fetchone()
        if target is not None:
            target_sender = state.user_row(target["sender_id"])
            out["reply_content"] = "" if target["is_deleted_for_all"] else target["content"]
            out["reply_sender_name"] = target_sender["display_name"] if target_sender else None
            out["reply_type"] = target["type"]
    return out


def message_for(state, message_id, user_id):
    row = state.db.execute("SELECT * FROM messages WHERE id = ?", (message_id,)).fetchone()
    if row is None:
        raise ApiError(404, "Message not found")
    conversation_for(state, row["conversation_id"], user_id)
    return row


def blocked_between(state, conversation_id, sender_id):
    conv = state.db.execute("SELECT type FROM conversations WHERE id = ?", (conversation_id,)).fetchone()
    if conv["type"] != "direct":
        return False
    others = [i for i in member_ids(state, conversation_id) if i != sender_id]
    return any(state.db.execute("SELECT 1 FROM blocks WHERE (user_id = ? AND blocked_id = ?)"
                                " OR (user_id = ? AND blocked_id = ?)", (o, sender_id, sender_id, o)).fetchone()
               for o in others)


def create_message(state, conversation_id, sender_id, type_="text", content="", file_path=None, file_name=None,
                   duration=0, reply_to_id=None, wa_id=""):
    """Stores a message and pushes it to the other members' event streams and sockets."""
    if reply_to_id:
        target = state.db.execute("SELECT conversation_id FROM messages WHERE id = ?", (reply_to_id,)).fetchone()
        if target is None or target["conversation_id"] != conversation_id:
            reply_to_id = None
    cur = state.db.execute(
        "INSERT INTO messages (conversation_id, sender_id, type, content, file_path, file_name, duration, reply_to_id,"
        " wa_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        (conversation_id, sender_id, type_, content, file_path, file_name, duration, reply_to_id or None, wa_id,
         dbmod.now_text()))
    message_id = cur.lastrowid
    state.db.execute("UPDATE members SET hidden = 0 WHERE conversation_id = ?", (conversation_id,))
    state.db.execute("UPDATE members SET last_read_id = ? WHERE conversation_id = ? AND user_id = ?",
                     (message_id, conversation_id, sender_id))
    row = state.db.execute("SELECT * FROM messages WHERE id = ?", (message_id,)).fetchone()
    sender = state.user_row(sender_id)
    for uid in member_ids(state, conversation_id):
        if uid == sender_id or state.user_row(uid)["is_whatsapp_shadow"]:
            continue
        state.hub.push(uid, {
            "type": "new_message",
            "conversation_id": conversation_id,
            "message_id": message_id,
            "sender_id": sender_id,
            "sender_name": sender["display_name"],
            "content": content or "",
            "message_type": type_,
            "created_at": row["created_at"],
            "message": message_json(state, row, uid),
        })
    return row


def push_change(state, row, actor_id, type_, **extra):
    """Tells the other members that a message changed, so their clients reload it at once."""
    for uid in member_ids(state, row["conversation_id"]):
        if uid == actor_id or state.user_row(uid)["is_whatsapp_shadow"]:
            continue
        state.hub.push(uid, {"type": type_, "conversation_id": row["conversation_id"], "message_id": row["id"],
                             "user_id": actor_id, **extra})


async def parse_send(request, subdir="messages"):
    """Both the JSON form and the multipart form of a send; returns the checked fields."""
    state = state_of(request)
    user = state.require_user(request)
    if request.content_type.startswith("multipart/"):
        fields, files = await state.read_multipart(request, subdir)
        upload = files.get("file")
        if upload is None:
            raise ApiError(400, "Missing file")
        body = dict(fields)
        body.setdefault("type", "file")
    else:
        body = await state.read_json(request)
        upload = None
    try:
        return check_send(state, user, body, upload)
    except ApiError:
        if upload is not None:
            state.discard_upload(upload)
        raise


def check_send(state, user, body, upload):
    conv = conversation_for(state, as_int(body.get("conversation_id")), user["id"])
    type_ = str(body.get("type") or "text")
    if type_ not in MESSAGE_TYPES:
        raise ApiError(400, "Unknown message type")
    content = str(body.get("content") or "")
    if upload is None and type_ != "text":
        raise ApiError(400, "This message type needs a file")
    if upload is None and not content.strip():
        raise ApiError(400, "Message is empty")
    if blocked_between(state, conv["id"], user["id"]):
        raise ApiError(403, "You can't message this person")
    return state, user, conv, {
        "type_": type_, "content": content,
        "file_path": upload["url"] if upload else None,
        "file_name": upload["filename"] if upload else None,
        "duration": max(0, as_int(body.get("duration"))),
        "reply_to_id": as_int(body.get("reply_to_id")) or None,
    }


async def send(request):
    state, user, conv, fields = await parse_send(request)
    row = create_message(state, conv["id"], user["id"], **fields)
    return ok(message=message_json(state, row, user["id"]), message_id=row["id"])


async def list_(request):
    state = state_of(request)
    user = state.require_user(request)
    conv = conversation_for(state, as_int(request.query.get("conversation_id")), user["id"])
    member = member_row(state, conv["id"], user["id"])
    limit = min(max(as_int(request.query.get("limit"), 50), 1), 500)
    rows = state.db.execute(f"SELECT * FROM messages m WHERE {visible_messages_sql()} ORDER BY m.id DESC LIMIT ?",
                            (conv["id"], member["cleared_id"], user["id"], limit)).fetchall()
    return ok(messages=[message_json(state, r, user["id"]) for r in reversed(rows)])


async def message_action(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    row = message_for(state, as_int(body.get("message_id")), user["id"])
    return state, user, body, row


async def edit(request):
    state, user, body, row = await message_action(request)
    content = str(body.get("content") or "")
    if row["sender_id"] != user["id"]:
        raise ApiError(403, "You can only edit your own messages")
    if row["is_deleted_for_all"] or row["type"] != "text":
        raise ApiError(400, "This message can't be edited")
    if not content.strip():
        raise ApiError(400, "Message is empty")
    state.db.execute("UPDATE messages SET content = ?, is_edited = 1 WHERE id = ?", (content, row["id"]))
    push_change(state, row, user["id"], "message_edited", content=content)
    return ok()


async def delete(request):
    state, user, body, row = await message_action(request)
    if as_bool(body.get("for_all")):
        if row["sender_id"] != user["id"]:
            raise ApiError(403, "You can only delete your own messages for everyone")
        state.db.execute("UPDATE messages SET is_deleted_for_all = 1 WHERE id = ?", (row["id"],))
        state.db.execute("DELETE FROM reactions WHERE message_id = ?", (row["id"],))
        push_change(state, row, user["id"], "message_deleted")
    else:
        state.db.execute("INSERT OR IGNORE INTO hidden_messages (message_id, user_id) VALUES (?, ?)",
                         (row["id"], user["id"]))
    return ok()


async def react(request):
    state, user, body, row = await message_action(request)
    emoji = str(body.get("emoji") or "").strip()
    if not emoji or len(emoji) > 16:
        raise ApiError(400, "Invalid reaction")
    # One reaction per person: choosing one replaces the earlier one.
    state.db.execute("DELETE FROM reactions WHERE message_id = ? AND user_id = ?", (row["id"], user["id"]))
    state.db.execute("INSERT INTO reactions (message_id, user_id, emoji) VALUES (?, ?, ?)",
                     (row["id"], user["id"], emoji))
    reactions = reactions_of(state, row["id"])
    push_change(state, row, user["id"], "message_reaction", reactions=reactions)
    return ok(reactions=reactions)


async def star(request):
    state, user, body, row = await message_action(request)
    cur = state.db.execute("DELETE FROM stars WHERE message_id = ? AND user_id = ?", (row["id"], user["id"]))
    if cur.rowcount == 0:
        state.db.execute("INSERT INTO stars (message_id, user_id) VALUES (?, ?)", (row["id"], user["id"]))
    return ok(starred=cur.rowcount == 0)


async def starred(request):
    state = state_of(request)
    user = state.require_user(request)
    rows = state.db.execute(
        "SELECT m.* FROM messages m JOIN stars s ON s.message_id = m.id JOIN members mb"
        " ON mb.conversation_id = m.conversation_id AND mb.user_id = s.user_id"
        " WHERE s.user_id = ? AND m.is_deleted_for_all = 0 ORDER BY m.id DESC", (user["id"],)).fetchall()
    return ok(messages=[message_json(state, r, user["id"]) for r in rows])


def require_whatsapp(state, user_id):
    row = state.db.execute("SELECT connected FROM wa_connections WHERE user_id = ?", (user_id,)).fetchone()
    if row is None or not row["connected"]:
        raise ApiError(409, "WhatsApp is not connected")


async def wa_send(request):
    require_whatsapp(state_of(request), state_of(request).require_user(request)["id"])
    state, user, conv, fields = await parse_send(request)
    row = create_message(state, conv["id"], user["id"], wa_id="wamid." + secrets.token_hex(10).upper(), **fields)
    return ok(message=message_json(state, row, user["id"]), message_id=row["id"])


async def wa_react(request):
    state, user, body, row = await message_action(request)
    require_whatsapp(state, user["id"])
    if not str(body.get("emoji") or "").strip():
        raise ApiError(400, "Invalid reaction")
    return ok()


def register(app, router, state):
    router.action("messages.php", "list", "GET")(list_)
    router.action("messages.php", "send", "POST")(send)
    router.action("messages.php", "edit", "POST")(edit)
    router.action("messages.php", "delete", "POST")(delete)
    router.action("messages.php", "react", "POST")(react)
    router.action("messages.php", "star", "POST")(star)
    router.action("messages.php", "starred", "GET")(starred)
    router.action("whatsapp-relay.php", "send", "POST")(wa_send)
    router.action("whatsapp-relay.php", "send_media", "POST")(wa_send)
    router.action("whatsapp-relay.php", "wa_react", "POST")(wa_react)
