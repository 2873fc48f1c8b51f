"""conversations.php: the conversation lists of both channels and the per-member conversation settings."""

import db as dbmod
from api import state_of
from state import ApiError, as_int, ok


def member_row(state, conversation_id, user_id):
    row = state.db.execute("SELECT * FROM members WHERE conversation_id = ? AND user_id = ?",
                           (conversation_id, user_id)).fetchone()
    if row is None:
        raise ApiError(404, "Conversation not found")
    return row


def member_ids(state, conversation_id):
    return [r["user_id"] for r in state.db.execute(
        "SELECT user_id FROM members WHERE conversation_id = ? ORDER BY rowid", (conversation_id,))]


def other_member(state, conv, viewer_id):
    """The other side of a direct conversation; a conversation with oneself names the viewer."""
    ids = member_ids(state, conv["id"])
    others = [i for i in ids if i != viewer_id]
    return state.user_row(others[0] if others else viewer_id)


def visible_messages_sql(alias="m"):
    return (f"{alias}.conversation_id = ? AND {alias}.id > ? AND NOT EXISTS (SELECT 1 FROM hidden_messages h"
            f" WHERE h.message_id = {alias}.id AND h.user_id = ?)")


def conv_json(state, conv, viewer_id):
    member = member_row(state, conv["id"], viewer_id)
    where = visible_messages_sql()
    args = (conv["id"], member["cleared_id"], viewer_id)
    last = state.db.execute(f"SELECT * FROM messages m WHERE {where} ORDER BY m.id DESC LIMIT 1", args).fetchone()
    unread = state.db.execute(
        f"SELECT COUNT(*) FROM messages m WHERE {where} AND m.id > ? AND m.sender_id != ?"
        " AND m.is_deleted_for_all = 0 AND m.type != 'system'",
        args + (member["last_read_id"], viewer_id)).fetchone()[0]
    out = {
        "id": conv["id"],
        "type": conv["type"],
        "name": conv["name"] if conv["type"] == "group" else None,
        "avatar": conv["avatar"],
        "channel": conv["channel"],
        "created_at": conv["created_at"],
        "last_message_id": last["id"] if last else None,
        "last_message_content": None,
        "last_message_type": None,
        "last_message_at": last["created_at"] if last else conv["created_at"],
        "last_message_sender_id": last["sender_id"] if last else None,
        "last_message_sender": last["sender_id"] if last else None,
        "unread_count": unread,
        "is_pinned": member["is_pinned"],
        "is_muted": member["is_muted"],
        "member_count": len(member_ids(state, conv["id"])),
    }
    if last is not None:
        if last["is_deleted_for_all"]:
            out["last_message_content"], out["last_message_type"] = "This message was deleted", "text"
        else:
            out["last_message_content"], out["last_message_type"] = last["content"], last["type"]
    if conv["type"] == "group":
        out["description"] = conv["description"]
    else:
        other = other_member(state, conv, viewer_id)
        out["other_user"] = state.user_json(other)
        if out["avatar"] is None:
            out["avatar"] = other["avatar"]
    return out


def sort_key(conv):
    return (conv["is_pinned"], conv["last_message_at"] or "")


def conversations_of(state, user_id, channel=None):
    q = ("SELECT c.* FROM conversations c JOIN members mb ON mb.conversation_id = c.id"
         " WHERE mb.user_id = ? AND mb.hidden = 0")
    args = [user_id]
    if channel is not None:
        q += " AND c.channel = ?"
        args.append(channel)
    convs = [conv_json(state, row, user_id) for row in state.db.execute(q, args).fetchall()]
    convs.sort(key=sort_key, reverse=True)
    return convs


def conversation_for(state, conversation_id, user_id):
    conv = state.db.execute("SELECT * FROM conversations WHERE id = ?", (conversation_id,)).fetchone()
    if conv is None:
        raise ApiError(404, "Conversation not found")
    member_row(state, conv["id"], user_id)
    return conv


def direct_between(state, a, b, channel=""):
    ids = sorted({a, b})
    for conv in state.db.execute("SELECT c.* FROM conversations c JOIN members m ON m.conversation_id = c.id"
                                 " WHERE c.type = 'direct' AND c.channel = ? AND m.user_id = ?", (channel, a)):
        if sorted(member_ids(state, conv["id"])) == ids:
            return conv["id"]
    return None


def create_direct_conversation(state, a, b, channel=""):
    existing = direct_between(state, a, b, channel)
    if existing is not None:
        state.db.execute("UPDATE members SET hidden = 0 WHERE conversation_id = ? AND user_id = ?", (existing, a))
        return existing, False
    cur = state.db.execute("INSERT INTO conversations (type, channel, created_by, created_at) VALUES ('direct', ?, ?, ?)",
                           (channel, a, dbmod.now_text()))
    for uid in sorted({a, b}):
        state.db.execute("INSERT INTO members (conversation_id, user_id) VALUES (?, ?)", (cur.lastrowid, uid))
    return cur.lastrowid, True


async def list_(request):
    state = state_of(request)
    user = state.require_user(request)
    channel = request.query.get("channel")
    if channel == "whatsapp":
        return ok(conversations=conversations_of(state, user["id"], "whatsapp"))
    if channel not in (None, "", "kestrivel"):
        raise ApiError(400, "Unknown channel")
    return ok(conversations=conversations_of(state, user["id"]))


async def get(request):
    state = state_of(request)
    user = state.require_user(request)
    conv = conversation_for(state, as_int(request.query.get("id")), user["id"])
    out = conv_json(state, conv, user["id"])
    members = []
    for row in state.db.execute("SELECT * FROM members WHERE conversation_id = ? ORDER BY rowid", (conv["id"],)):
        person = state.user_json(state.user_row(row["user_id"]))
        person["role"] = row["role"]
        members.append(person)
    out["members"] = members
    out["description"] = conv["description"]
    return ok(conversation=out)


async def conversation_action(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    conv = conversation_for(state, as_int(body.get("conversation_id")), user["id"])
    return state, user, conv


async def mark_read(request):
    state, user, conv = await conversation_action(request)
    state.db.execute("UPDATE members SET last_read_id = (SELECT COALESCE(MAX(id), 0) FROM messages"
                     " WHERE conversation_id = ?) WHERE conversation_id = ? AND user_id = ?",
                     (conv["id"], conv["id"], user["id"]))
    return ok()


async def delete(request):
    state, user, conv = await conversation_action(request)
    state.db.execute("UPDATE members SET hidden = 1, is_pinned = 0, cleared_id = (SELECT COALESCE(MAX(id), 0)"
                     " FROM messages WHERE conversation_id = ?) WHERE conversation_id = ? AND user_id = ?",
                     (conv["id"], conv["id"], user["id"]))
    return ok()


def toggler(column):
    async def toggle(request):
        state, user, conv = await conversation_action(request)
        state.db.execute(f"UPDATE members SET {column} = 1 - {column} WHERE conversation_id = ? AND user_id = ?",
                         (conv["id"], user["id"]))
        return ok(**{column: member_row(state, conv["id"], user["id"])[column]})
    return toggle


async def create_direct(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    other = state.user_row(as_int(body.get("user_id")))
    if other is None:
        raise ApiError(404, "User not found")
    conversation_id, created = create_direct_conversation(state, user["id"], other["id"])
    return ok(conversation_id=conversation_id, created=created)


def register(app, router, state):
    router.action("conversations.php", "list", "GET")(list_)
    router.action("conversations.php", "get", "GET")(get)
    router.action("conversations.php", "mark_read", "POST")(mark_read)
    router.action("conversations.php", "delete", "POST")(delete)
    router.action("conversations.php", "mute", "POST")(toggler("is_muted"))
    router.action("conversations.php", "pin", "POST")(toggler("is_pinned"))
    router.action("conversations.php", "create_direct", "POST")(create_direct)
