"""ai.php and link-preview.php: canned AI answers and previews that never leave this machine."""

from urllib.parse import urlsplit

from aiohttp import web

import db as dbmod
from api import state_of
from conversations import conversation_for, create_direct_conversation
from messages import message_for
from state import ApiError, as_int, ok

BOT_USERNAME = "kestrivel_ai"


async def translate(request):
    state = state_of(request)
    state.require_user(request)
    body = await state.read_json(request)
    text = str(body.get("text") or "")
    lang = str(body.get("lang") or "en")
    if not text.strip():
        raise ApiError(400, "Nothing to translate")
    return ok(translation=f"[{lang}] {text}", lang=lang)


async def transcribe_text(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    row = message_for(state, as_int(body.get("message_id")), user["id"])
    if row["type"] not in ("audio", "voice"):
        raise ApiError(400, "Only voice messages can be transcribed")
    return ok(text=f"Voice message of {row['duration']} seconds (development transcript).")


async def setup_bot(request):
    state = state_of(request)
    user = state.require_user(request)
    await state.read_json(request)
    bot = state.find_user(BOT_USERNAME)
    if bot is None:
        raise ApiError(503, "The assistant is not available")
    conversation_id, created = create_direct_conversation(state, user["id"], bot["id"])
    if created:
        state.db.execute(
            "INSERT INTO messages (conversation_id, sender_id, type, content, created_at)"
            " VALUES (?, ?, 'text', ?, ?)",
            (conversation_id, bot["id"], "Hi! I'm Kestrivel AI. Ask me anything.", dbmod.now_text()))
    return ok(conversation_id=conversation_id, id=conversation_id)


async def smart_reply(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    conversation_for(state, as_int(body.get("conversation_id")), user["id"])
    message = str(body.get("message") or "").strip()
    if message.endswith("?"):
        replies = ["Yes, sure!", "Not sure yet", "Let me check"]
    elif message:
        replies = ["Sounds good!", "Thanks!", "👍"]
    else:
        replies = []
    return ok(replies=replies)


def plain_preview(url):
    parts = urlsplit(url if "://" in url else "https://" + url)
    if parts.scheme not in ("http", "https") or not parts.hostname:
        return None
    host = parts.hostname
    title = host + (parts.path if parts.path not in ("", "/") else "")
    return {"title": title, "description": "", "image": "", "site": host[4:] if host.startswith("www.") else host}


async def link_preview(request):
    state = state_of(request)
    state.require_user(request)
    url = request.query.get("url", "").strip()
    if url in state.link_previews:
        preview = state.link_previews[url]
        if preview is None:
            raise ApiError(404, "No preview for this address")
        return web.json_response({"success": True, **preview})
    preview = plain_preview(url)
    if preview is None:
        raise ApiError(400, "Invalid URL")
    return ok(url=url, **preview)


def register(app, router, state):
    router.action("ai.php", "translate", "POST")(translate)
    router.action("ai.php", "transcribe_text", "POST")(transcribe_text)
    router.action("ai.php", "setup_bot", "POST")(setup_bot)
    router.action("ai.php", "smart_reply", "POST")(smart_reply)
    router.script("link-preview.php", "GET")(link_preview)
