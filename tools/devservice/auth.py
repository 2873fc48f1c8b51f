"""Sign-in: one-time codes, browser sign-in, QR sign-in, link codes, and the signed-in user's devices."""

import asyncio
import html
import secrets
import time

from aiohttp import web

import db as dbmod
from api import state_of
from state import ApiError, as_bool, digits, new_secret, ok, token_hash

CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"


def normal_phone(text):
    d = digits(text)
    return "+" + d if d else ""


def user_by_phone(state, phone):
    d = digits(phone)
    for row in state.db.execute("SELECT * FROM users WHERE phone IS NOT NULL AND is_whatsapp_shadow = 0"):
        if digits(row["phone"]) == d:
            return row
    return None


def sign_in_reply(state, user_id, device_name, platform, **extra):
    token = state.issue_token(user_id, device_name, platform)
    return ok(token=token, user=state.user_json(state.user_row(user_id), full=False), **extra)


# --- one-time codes --------------------------------------------------------------------------

async def send_otp(request):
    state = state_of(request)
    body = await state.read_json(request)
    phone = normal_phone(body.get("phone"))
    method = str(body.get("method") or "whatsapp")
    if len(phone) < 7:
        raise ApiError(400, "Enter a valid phone number")
    if method not in ("whatsapp", "sms"):
        raise ApiError(400, "Unknown delivery method")
    code = "".join(secrets.choice("0123456789") for _ in range(6))
    state.db.execute("INSERT OR REPLACE INTO otps (phone, code, method, expires_at, attempts) VALUES (?, ?, ?, ?, 0)",
                     (phone, code, method, time.time() + state.config["otp_seconds"]))
    print(f"devservice: one-time code for {phone} ({method}): {code}", flush=True)
    return ok(sent=True, method=method, dev_otp=code, expires_in=state.config["otp_seconds"])


async def verify_otp(request):
    state = state_of(request)
    body = await state.read_json(request)
    phone = normal_phone(body.get("phone"))
    code = str(body.get("otp") or "").strip()
    row = state.db.execute("SELECT * FROM otps WHERE phone = ?", (phone,)).fetchone()
    if row is None:
        raise ApiError(400, "Request a code first")
    if row["expires_at"] < time.time():
        state.db.execute("DELETE FROM otps WHERE phone = ?", (phone,))
        raise ApiError(400, "This code has expired. Request a new one.")
    if row["attempts"] >= state.config["otp_max_attempts"]:
        raise ApiError(429, "Too many attempts. Request a new code.")
    if not secrets.compare_digest(code, row["code"]):
        state.db.execute("UPDATE otps SET attempts = attempts + 1 WHERE phone = ?", (phone,))
        raise ApiError(400, "Invalid code")
    state.db.execute("DELETE FROM otps WHERE phone = ?", (phone,))
    user = user_by_phone(state, phone)
    if user is None:
        cur = state.db.execute("INSERT INTO users (display_name, phone, created_at) VALUES (?, ?, ?)",
                               (phone, phone, dbmod.now_text()))
        user = state.user_row(cur.lastrowid)
    return sign_in_reply(state, user["id"], str(body.get("device_name") or "Kestrivel Desktop"), "desktop")


async def me(request):
    state = state_of(request)
    user = state.require_user(request)
    return ok(user=state.user_json(user))


# --- browser sign-in -------------------------------------------------------------------------

def desktop_login_row(state, request_id, poll_token):
    row = state.db.execute("SELECT * FROM desktop_logins WHERE request_id = ?", (str(request_id or ""),)).fetchone()
    if row is None or not secrets.compare_digest(row["poll_hash"], token_hash(str(poll_token or ""))):
        raise ApiError(404, "Unknown login request")
    return row


def expire_if_due(state, table, key, row):
    if row["status"] in ("pending", "approved") and row["expires_at"] < time.time():
        state.db.execute(f"UPDATE {table} SET status = 'expired' WHERE {key} = ?", (row[key],))
        return "expired"
    return row["status"]


async def desktop_start(request):
    state = state_of(request)
    body = await state.read_json(request)
    request_id = secrets.token_hex(8)
    poll_token = new_secret()
    lifetime = state.config["desktop_login_seconds"]
    state.db.execute(
        "INSERT INTO desktop_logins (request_id, poll_hash, device_name, status, created, expires_at)"
        " VALUES (?, ?, ?, 'pending', ?, ?)",
        (request_id, token_hash(poll_token), str(body.get("device_name") or "Desktop"), time.time(),
         time.time() + lifetime))
    return ok(request_id=request_id, poll_token=poll_token,
              verify_url=f"{state.base_url}/desktop-login?r={request_id}", expires_in=lifetime)


async def desktop_poll(request):
    state = state_of(request)
    row = desktop_login_row(state, request.query.get("r"), request.query.get("t"))
    status = expire_if_due(state, "desktop_logins", "request_id", row)
    if status == "approved":
        state.db.execute("UPDATE desktop_logins SET status = 'delivered' WHERE request_id = ?", (row["request_id"],))
        return sign_in_reply(state, row["user_id"], row["device_name"], "desktop", status="approved")
    return ok(status=status)


async def desktop_cancel(request):
    state = state_of(request)
    body = await state.read_json(request)
    row = desktop_login_row(state, body.get("request_id"), body.get("poll_token"))
    if row["status"] in ("pending", "approved"):
        state.db.execute("UPDATE desktop_logins SET status = 'cancelled' WHERE request_id = ?", (row["request_id"],))
    return ok(status="cancelled")


def set_desktop_login(state, request_id, status, user_id=None):
    """Control: moves a browser sign-in on. Without an id the newest pending request is taken."""
    if request_id:
        row = state.db.execute("SELECT * FROM desktop_logins WHERE request_id = ?", (request_id,)).fetchone()
    else:
        row = state.db.execute("SELECT * FROM desktop_logins WHERE status = 'pending'"
                               " ORDER BY created DESC LIMIT 1").fetchone()
    if row is None:
        raise ApiError(404, "No such login request")
    if status == "approved" and row["status"] != "pending":
        raise ApiError(409, f"Login request is {row['status']}")
    state.db.execute("UPDATE desktop_logins SET status = ?, user_id = COALESCE(?, user_id) WHERE request_id = ?",
                     (status, user_id, row["request_id"]))
    return row["request_id"]


PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Kestrivel sign-in</title></head>
<body style="font-family:sans-serif;max-width:420px;margin:40px auto">
<h2>Sign in on {device}</h2><p>{message}</p>{form}</body></html>"""


async def desktop_page(request):
    """Development stand-in for the service's approval page that the browser opens."""
    state = state_of(request)
    request_id = request.query.get("r", "")
    if request.method == "POST":
        form = await request.post()
        request_id = str(form.get("r", ""))
    row = state.db.execute("SELECT * FROM desktop_logins WHERE request_id = ?", (request_id,)).fetchone()
    if row is None:
        return web.Response(status=404, text="Unknown login request")
    status = expire_if_due(state, "desktop_logins", "request_id", row)
    message, buttons = "", ""
    if request.method == "POST" and status == "pending":
        user = state.find_user(str(form.get("user_id", "")))
        if user is not None and not user["is_whatsapp_shadow"]:
            set_desktop_login(state, request_id, "approved", user["id"])
            status = "approved"
            message = "Approved as " + html.escape(user["display_name"]) + ". You can close this page."
    if status == "pending":
        message = "Choose the account to sign in with:"
        users = state.db.execute("SELECT * FROM users WHERE is_whatsapp_shadow = 0 AND is_ai_bot = 0 ORDER BY id")
        buttons = "".join(
            f'<button name="user_id" value="{u["id"]}" style="display:block;margin:6px 0">'
            f'{html.escape(u["display_name"])}</button>' for u in users)
        buttons = f'<form method="post"><input type="hidden" name="r" value="{html.escape(request_id)}">{buttons}</form>'
    elif not message:
        message = "This request is " + html.escape(status) + "."
    return web.Response(content_type="text/html",
                        text=PAGE.format(device=html.escape(row["device_name"]), message=message, form=buttons))


# --- QR sign-in ------------------------------------------------------------------------------

async def qr_generate(request):
    state = state_of(request)
    token = secrets.token_hex(16)
    lifetime = state.config["qr_lifetime_seconds"]
    state.db.execute("INSERT INTO qr_logins (token, status, created, expires_at) VALUES (?, 'pending', ?, ?)",
                     (token, time.time(), time.time() + lifetime))
    return ok(token=token, qr_value=f"{state.base_url}/link?token={token}", expires_in=lifetime)


async def qr_poll(request):
    state = state_of(request)
    token = request.query.get("token", "")
    deadline = time.monotonic() + float(state.config["qr_long_poll_seconds"])
    while True:
        row = state.db.execute("SELECT * FROM qr_logins WHERE token = ?", (token,)).fetchone()
        if row is None:
            raise ApiError(404, "Unknown QR code")
        status = expire_if_due(state, "qr_logins", "token", row)
        if status == "scanned":
            state.db.execute("UPDATE qr_logins SET status = 'delivered' WHERE token = ?", (token,))
            return sign_in_reply(state, row["user_id"], "Kestrivel Desktop", "desktop", status="scanned")
        if status == "delivered":
            raise ApiError(410, "This QR code was already used")
        if status == "expired":
            raise ApiError(410, "This QR code has expired")
        left = min(deadline - time.monotonic(), row["expires_at"] - time.time())
        if left <= 0:
            return ok(status="pending", expires_in=max(0, int(row["expires_at"] - time.time())))
        try:
            await asyncio.wait_for(state.changed.wait(), timeout=left)
        except asyncio.TimeoutError:
            pass


def scan_qr(state, token, user_id):
    """A signed-in user (or the control interface) approves the QR sign-in of another device."""
    if token:
        row = state.db.execute("SELECT * FROM qr_logins WHERE token = ?", (token,)).fetchone()
    else:
        row = state.db.execute("SELECT * FROM qr_logins WHERE status = 'pending' ORDER BY created DESC"
                               " LIMIT 1").fetchone()
    if row is None or expire_if_due(state, "qr_logins", "token", row) == "expired":
        raise ApiError(404, "This QR code has expired")
    if row["status"] != "pending":
        raise ApiError(410, "This QR code was already used")
    state.db.execute("UPDATE qr_logins SET status = 'scanned', user_id = ? WHERE token = ?", (user_id, row["token"]))
    state.notify_changed()
    return row["token"]


def expire_qr(state, token):
    q = "UPDATE qr_logins SET expires_at = 0, status = 'expired' WHERE status = 'pending'"
    if token:
        state.db.execute(q + " AND token = ?", (token,))
    else:
        state.db.execute(q)
    state.notify_changed()


async def qr_scan(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    token = str(body.get("token") or "")
    if not token:
        raise ApiError(400, "Missing token")
    scan_qr(state, token, user["id"])
    return ok(message="Device linked")


async def list_devices(request):
    state = state_of(request)
    user = state.require_user(request)
    rows = state.db.execute("SELECT * FROM tokens WHERE user_id = ? ORDER BY created_at", (user["id"],))
    devices = [{"device_id": r["device_id"], "device_name": r["device_name"], "platform": r["platform"],
                "created_at": r["created_at"], "last_active": r["last_active"],
                "is_current": r["token_hash"] == request["token_hash"]} for r in rows]
    return ok(devices=devices)


async def remove_device(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    cur = state.db.execute("DELETE FROM tokens WHERE user_id = ? AND device_id = ?",
                           (user["id"], str(body.get("device_id") or "")))
    if cur.rowcount == 0:
        raise ApiError(404, "Device not found")
    return ok()


# --- link codes ------------------------------------------------------------------------------

def norm_code(text):
    return "".join(ch for ch in str(text or "").upper() if ch.isalnum())


def make_link_code(state, user_id, device_name="", platform="", initiator=""):
    code = "".join(secrets.choice(CODE_ALPHABET) for _ in range(8))
    lifetime = state.config["link_code_seconds"]
    state.db.execute(
        "INSERT INTO link_codes (code, user_id, device_name, platform, initiator_device_id, created, expires_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)",
        (code, user_id, device_name, platform, initiator, time.time(), time.time() + lifetime))
    return code[:4] + "-" + code[4:], lifetime


async def code_generate(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    code, lifetime = make_link_code(state, user["id"], str(body.get("device_name") or ""),
                                    str(body.get("platform") or ""), str(body.get("initiator_device_id") or ""))
    return ok(code=code, expires_in=lifetime)


async def code_redeem(request):
    state = state_of(request)
    body = await state.read_json(request)
    now = time.time()
    window = state.config["redeem_window_seconds"]
    state.redeem_failures = [t for t in state.redeem_failures if t > now - window]
    if len(state.redeem_failures) >= state.config["redeem_max_failures"]:
        raise ApiError(429, "Too many attempts. Please wait a moment.")
    redeemed = redeem_code(state, body.get("code"), body.get("device_name"), body.get("platform"))
    if redeemed is None:
        state.redeem_failures.append(now)
        raise ApiError(404, "Invalid or expired code")
    return ok(**redeemed)


def redeem_code(state, code, device_name, platform):
    """Turns a live link code into a pending request of its owner; None for an unknown or expired code."""
    now = time.time()
    code = norm_code(code)
    row = state.db.execute("SELECT * FROM link_codes WHERE code = ?", (code,)).fetchone()
    if row is None or row["expires_at"] < now:
        return None
    state.db.execute("DELETE FROM link_codes WHERE code = ?", (code,))
    request_id = secrets.token_hex(8)
    poll_token = new_secret()
    state.db.execute(
        "INSERT INTO link_requests (request_id, poll_hash, code, owner_id, device_name, platform, status, created,"
        " expires_at) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?)",
        (request_id, token_hash(poll_token), code, row["user_id"], str(device_name or "New device"),
         str(platform or ""), now, row["expires_at"]))
    return {"request_id": request_id, "poll_token": poll_token, "expires_in": int(row["expires_at"] - now)}


def link_request_row(state, request_id, poll_token):
    row = state.db.execute("SELECT * FROM link_requests WHERE request_id = ?", (str(request_id or ""),)).fetchone()
    if row is None or not secrets.compare_digest(row["poll_hash"], token_hash(str(poll_token or ""))):
        raise ApiError(404, "Unknown link request")
    return row


async def code_poll(request):
    state = state_of(request)
    row = link_request_row(state, request.query.get("request_id"), request.query.get("poll_token"))
    status = expire_if_due(state, "link_requests", "request_id", row)
    if status == "approved":
        state.db.execute("UPDATE link_requests SET status = 'delivered' WHERE request_id = ?", (row["request_id"],))
        return sign_in_reply(state, row["owner_id"], row["device_name"], row["platform"] or "desktop",
                             status="approved")
    if status == "delivered":
        # Approved before and its token already handed out: the client reads this as "used".
        return ok(status="approved", token=None)
    return ok(status=status)


async def code_cancel(request):
    state = state_of(request)
    body = await state.read_json(request)
    row = link_request_row(state, body.get("request_id"), body.get("poll_token"))
    if row["status"] == "pending":
        state.db.execute("UPDATE link_requests SET status = 'cancelled' WHERE request_id = ?", (row["request_id"],))
    return ok(status="cancelled")


async def code_pending(request):
    state = state_of(request)
    user = state.require_user(request)
    rows = state.db.execute("SELECT * FROM link_requests WHERE owner_id = ? AND status = 'pending'"
                            " AND expires_at >= ? ORDER BY created", (user["id"], time.time()))
    requests = [{"request_id": r["request_id"], "device_name": r["device_name"], "platform": r["platform"],
                 "created_at": dbmod.epoch_text(r["created"]),
                 "expires_in": int(r["expires_at"] - time.time())} for r in rows]
    return ok(requests=requests)


def respond_link(state, request_id, approve, owner_id=None):
    if request_id:
        row = state.db.execute("SELECT * FROM link_requests WHERE request_id = ?", (request_id,)).fetchone()
    else:
        row = state.db.execute("SELECT * FROM link_requests WHERE status = 'pending' ORDER BY created DESC"
                               " LIMIT 1").fetchone()
    if row is None or (owner_id is not None and row["owner_id"] != owner_id):
        raise ApiError(404, "Request not found")
    if expire_if_due(state, "link_requests", "request_id", row) == "expired":
        raise ApiError(410, "This request has expired")
    if row["status"] != "pending":
        raise ApiError(409, f"Request is {row['status']}")
    status = "approved" if approve else "denied"
    state.db.execute("UPDATE link_requests SET status = ? WHERE request_id = ?", (status, row["request_id"]))
    return row["request_id"], status


async def code_respond(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    _, status = respond_link(state, str(body.get("request_id") or "") or "-", as_bool(body.get("approve")),
                             owner_id=user["id"])
    return ok(status=status)


def register(app, router, state):
    router.action("auth.php", "send_otp", "POST")(send_otp)
    router.action("auth.php", "verify_otp", "POST")(verify_otp)
    router.action("auth.php", "me", "GET")(me)
    router.action("desktop-login.php", "start", "POST")(desktop_start)
    router.action("desktop-login.php", "poll", "GET")(desktop_poll)
    router.action("desktop-login.php", "cancel", "POST")(desktop_cancel)
    router.action("qr.php", "generate", "GET")(qr_generate)
    router.action("qr.php", "poll", "GET")(qr_poll)
    router.action("qr.php", "scan", "POST")(qr_scan)
    router.action("qr.php", "list_devices", "GET")(list_devices)
    router.action("qr.php", "remove_device", "POST")(remove_device)
    router.action("device_link_codes.php", "generate", "POST")(code_generate)
    router.action("device_link_codes.php", "redeem", "POST")(code_redeem)
    router.action("device_link_codes.php", "poll", "GET")(code_poll)
    router.action("device_link_codes.php", "cancel", "POST")(code_cancel)
    router.action("device_link_codes.php", "pending", "GET")(code_pending)
    router.action("device_link_codes.php", "respond", "POST")(code_respond)
    app.router.add_get("/desktop-login", desktop_page)
    app.router.add_post("/desktop-login", desktop_page)
