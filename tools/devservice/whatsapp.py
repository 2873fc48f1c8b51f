"""whatsapp-connection.php: the link between a user's account and a (simulated) WhatsApp account."""

import secrets
import time

from api import state_of
from state import ApiError, digits, ok

PAIR_ALPHABET = "ABCDEFGHJKLMNPQRSTVWXYZ23456789"


def connection(state, user_id):
    row = state.db.execute("SELECT * FROM wa_connections WHERE user_id = ?", (user_id,)).fetchone()
    if row is None:
        state.db.execute("INSERT INTO wa_connections (user_id, connected, online) VALUES (?, 0, 1)", (user_id,))
        row = state.db.execute("SELECT * FROM wa_connections WHERE user_id = ?", (user_id,)).fetchone()
    return row


def settings(state, user_id):
    """Test settings kept in memory (reset with the service): a picture QR and whether connect makes a QR."""
    store = getattr(state, "wa_settings", None)
    if store is None:
        store = state.wa_settings = {}
        state.reset_hooks.append(store.clear)
    return store.setdefault(user_id, {"qr": None, "qr_age": None, "connect_qr": True})


def status_reply(state, user_id, **extra):
    row = connection(state, user_id)
    out = {"connected": bool(row["connected"]), "online": bool(row["online"]) if row["connected"] else False,
           "phone": row["phone"]}
    if not row["connected"] and row["qr_raw"]:
        out["qr_raw"] = row["qr_raw"]
        out["qr_age"] = int(time.time() - (row["qr_created"] or time.time()))
    test = settings(state, user_id)
    if not row["connected"] and test["qr"] is not None:
        out["qr"] = test["qr"]
    if not row["connected"] and test["qr_age"] is not None:
        out["qr_age"] = test["qr_age"]
    out.update(extra)
    return ok(**out)


def set_connection(state, user_id, connected=None, online=None, qr_raw=None, phone=None):
    """Control: what the linked WhatsApp account is doing (scanned, dropped, ...)."""
    connection(state, user_id)
    if connected is not None:
        state.db.execute("UPDATE wa_connections SET connected = ?, qr_raw = NULL WHERE user_id = ?",
                         (1 if connected else 0, user_id))
    if online is not None:
        state.db.execute("UPDATE wa_connections SET online = ? WHERE user_id = ?", (1 if online else 0, user_id))
    if qr_raw is not None:
        state.db.execute("UPDATE wa_connections SET qr_raw = ?, qr_created = ? WHERE user_id = ?",
                         (qr_raw or None, time.time(), user_id))
    if phone is not None:
        state.db.execute("UPDATE wa_connections SET phone = ? WHERE user_id = ?", (digits(phone), user_id))


async def status(request):
    state = state_of(request)
    user = state.require_user(request)
    return status_reply(state, user["id"])


async def connect(request):
    state = state_of(request)
    user = state.require_user(request)
    await state.read_json(request)
    row = connection(state, user["id"])
    if not row["connected"] and settings(state, user["id"])["connect_qr"]:
        # A fresh pairing QR, as the phone app would scan it.
        qr = "2@" + secrets.token_urlsafe(36) + "," + secrets.token_urlsafe(24) + ",1"
        set_connection(state, user["id"], qr_raw=qr)
    return status_reply(state, user["id"])


async def disconnect(request):
    state = state_of(request)
    user = state.require_user(request)
    await state.read_json(request)
    set_connection(state, user["id"], connected=False, qr_raw="")
    return status_reply(state, user["id"])


async def pair(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    phone = digits(body.get("phone"))
    if len(phone) < 8 or len(phone) > 15:
        raise ApiError(400, "Enter your WhatsApp number with country code")
    if connection(state, user["id"])["connected"]:
        raise ApiError(409, "WhatsApp is already linked")
    set_connection(state, user["id"], phone=phone)
    code = "".join(secrets.choice(PAIR_ALPHABET) for _ in range(8))
    return ok(code=code, phone=phone)


def register(app, router, state):
    router.action("whatsapp-connection.php", "status", "GET")(status)
    router.action("whatsapp-connection.php", "connect", "POST")(connect)
    router.action("whatsapp-connection.php", "disconnect", "POST")(disconnect)
    router.action("whatsapp-connection.php", "pair", "POST")(pair)
