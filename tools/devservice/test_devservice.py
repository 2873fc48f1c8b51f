"""End-to-end tests of the development service: a real server process on a free loopback port."""

import asyncio
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = None
BASE = ""


def drain(stream):
    with stream:
        stream.read()


def launch(folder):
    """A server on a free port with its database in folder; returns the process and its base URL."""
    port_file = os.path.join(folder, "port")
    process = subprocess.Popen(
        [sys.executable, "-B", os.path.join(HERE, "server.py"), "--port", "0", "--db", os.path.join(folder, "t.db"),
         "--port-file", port_file, "--parent-pid", str(os.getpid())], stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if "listening on" not in line:
        process.kill()
        process.wait(5)
        raise RuntimeError("server did not start: " + line)
    # Keep reading what the server prints (one-time codes) so its pipe never fills.
    threading.Thread(target=drain, args=(process.stdout,), daemon=True).start()
    with open(port_file) as f:
        return process, f"http://127.0.0.1:{int(f.read())}"


def setUpModule():
    global SERVER, BASE, TMP
    TMP = tempfile.TemporaryDirectory()
    SERVER, BASE = launch(TMP.name)


def tearDownModule():
    SERVER.terminate()
    SERVER.wait(5)
    TMP.cleanup()


class ServiceCase(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        self.http = aiohttp.ClientSession()
        await self.control("reset")

    async def asyncTearDown(self):
        await self.http.close()

    async def call(self, method, path, body=None, token=None, query=None, data=None):
        headers = {"Authorization": "Bearer " + token} if token else {}
        async with self.http.request(method, f"{BASE}/api/{path}", json=body if data is None else None,
                                     data=data, params=query, headers=headers) as r:
            text = await r.text()
            try:
                return r.status, json.loads(text)
            except ValueError:
                return r.status, text

    async def control(self, path, body=None):
        async with self.http.post(f"{BASE}/__test/{path}", json=body or {}) as r:
            reply = await r.json()
            self.assertEqual(r.status, 200, reply)
            return reply

    async def token(self, user):
        return (await self.control("token", {"user": user}))["token"]

    async def received(self, path):
        async with self.http.get(f"{BASE}/__test/received", params={"path": path}) as r:
            return (await r.json())["requests"]


class SseReader:
    """Reads id/data lines of one event-stream connection."""

    def __init__(self, response):
        self.response = response

    async def next_event(self, timeout=5.0):
        event_id = None
        while True:
            line = await asyncio.wait_for(self.response.content.readline(), timeout)
            if not line:
                raise EOFError("stream ended")
            text = line.decode().rstrip("\n")
            if text.startswith("id:"):
                event_id = int(text[3:].strip())
            elif text.startswith("data:"):
                return event_id, json.loads(text[5:].strip())


class SignInTests(ServiceCase):
    async def test_one_time_code_signs_in_and_wrong_codes_are_limited(self):
        status, sent = await self.call("POST", "auth.php?action=send_otp",
                                       {"phone": "+1 555 000 0002", "method": "sms"})
        self.assertEqual(status, 200)
        self.assertTrue(sent["success"])
        code = sent["dev_otp"]
        wrong = "000000" if code != "000000" else "111111"
        status, reply = await self.call("POST", "auth.php?action=verify_otp", {"phone": "+15550000002", "otp": wrong})
        self.assertEqual((status, reply["error"]), (400, "Invalid code"))
        status, reply = await self.call("POST", "auth.php?action=verify_otp", {"phone": "+15550000002", "otp": code})
        self.assertEqual(status, 200)
        self.assertEqual(reply["user"]["username"], "bob")
        status, me = await self.call("GET", "auth.php?action=me", token=reply["token"])
        self.assertEqual(me["user"]["id"], reply["user"]["id"])
        # The code is spent, and after five wrong tries even a fresh right one is refused.
        status, _ = await self.call("POST", "auth.php?action=verify_otp", {"phone": "+15550000002", "otp": code})
        self.assertEqual(status, 400)
        code = (await self.call("POST", "auth.php?action=send_otp", {"phone": "+15550000002"}))[1]["dev_otp"]
        for _ in range(5):
            await self.call("POST", "auth.php?action=verify_otp", {"phone": "+15550000002", "otp": "x"})
        status, _ = await self.call("POST", "auth.php?action=verify_otp", {"phone": "+15550000002", "otp": code})
        self.assertEqual(status, 429)

    async def test_requests_without_a_valid_token_get_401(self):
        for token in (None, "not-a-token"):
            status, reply = await self.call("GET", "conversations.php?action=list", token=token)
            self.assertEqual(status, 401)
            self.assertFalse(reply["success"])
        token = await self.token("alice")
        await self.control("revoke", {"user": "alice"})
        status, _ = await self.call("GET", "conversations.php?action=list", token=token)
        self.assertEqual(status, 401)

    async def test_browser_sign_in_is_delivered_once(self):
        _, start = await self.call("POST", "desktop-login.php?action=start", {"device_name": "Kestrivel Desktop (pc)"})
        self.assertTrue(start["verify_url"].startswith(BASE))
        poll = {"r": start["request_id"], "t": start["poll_token"]}
        _, reply = await self.call("GET", "desktop-login.php?action=poll", query=poll)
        self.assertEqual(reply["status"], "pending")
        status, _ = await self.call("GET", "desktop-login.php?action=poll", query={"r": start["request_id"], "t": "x"})
        self.assertEqual(status, 404)
        await self.control("desktop-login/approve", {"user": "carol"})
        _, reply = await self.call("GET", "desktop-login.php?action=poll", query=poll)
        self.assertEqual((reply["status"], reply["user"]["username"]), ("approved", "carol"))
        status, _ = await self.call("GET", "conversations.php?action=list", token=reply["token"])
        self.assertEqual(status, 200)
        _, reply = await self.call("GET", "desktop-login.php?action=poll", query=poll)
        self.assertEqual(reply["status"], "delivered")
        self.assertNotIn("token", reply)

    async def test_browser_sign_in_cancel_and_expiry(self):
        for end, expected in (("cancel", "cancelled"), ("expire", "expired")):
            _, start = await self.call("POST", "desktop-login.php?action=start", {"device_name": "pc"})
            await self.control("desktop-login/" + end, {"request_id": start["request_id"]})
            _, reply = await self.call("GET", "desktop-login.php?action=poll",
                                       query={"r": start["request_id"], "t": start["poll_token"]})
            self.assertEqual(reply["status"], expected)
        await self.control("config", {"desktop_login_seconds": 0})
        _, start = await self.call("POST", "desktop-login.php?action=start", {"device_name": "pc"})
        _, reply = await self.call("GET", "desktop-login.php?action=poll",
                                   query={"r": start["request_id"], "t": start["poll_token"]})
        self.assertEqual(reply["status"], "expired")

    async def test_qr_sign_in_long_poll_wakes_on_scan_then_410(self):
        _, qr = await self.call("GET", "qr.php?action=generate")
        self.assertIn("link?token=" + qr["token"], qr["qr_value"])
        poll = asyncio.ensure_future(self.call("GET", "qr.php?action=poll", query={"token": qr["token"]}))
        await asyncio.sleep(0.2)
        self.assertFalse(poll.done())
        # The phone of a signed-in user scans it.
        status, _ = await self.call("POST", "qr.php?action=scan", {"token": qr["token"]}, token=await self.token("bob"))
        self.assertEqual(status, 200)
        status, reply = await asyncio.wait_for(poll, 3)
        self.assertEqual((status, reply["status"], reply["user"]["username"]), (200, "scanned", "bob"))
        status, _ = await self.call("GET", "qr.php?action=poll", query={"token": qr["token"]})
        self.assertEqual(status, 410)
        status, _ = await self.call("GET", "qr.php?action=poll", query={"token": "unknown"})
        self.assertEqual(status, 404)
        _, qr = await self.call("GET", "qr.php?action=generate")
        await self.control("qr/expire", {"token": qr["token"]})
        status, _ = await self.call("GET", "qr.php?action=poll", query={"token": qr["token"]})
        self.assertEqual(status, 410)

    async def test_link_code_redeem_approve_deny_and_limits(self):
        alice = await self.token("alice")
        _, gen = await self.call("POST", "device_link_codes.php?action=generate",
                                 {"device_name": "Phone", "platform": "desktop", "initiator_device_id": "d"},
                                 token=alice)
        self.assertRegex(gen["code"], r"^[A-Z0-9]{4}-[A-Z0-9]{4}$")
        _, red = await self.call("POST", "device_link_codes.php?action=redeem",
                                 {"code": gen["code"].lower(), "device_name": "Kestrivel Desktop (pc)",
                                  "platform": "desktop"})
        poll = {"request_id": red["request_id"], "poll_token": red["poll_token"]}
        _, reply = await self.call("GET", "device_link_codes.php?action=poll", query=poll)
        self.assertEqual(reply["status"], "pending")
        _, pending = await self.call("GET", "device_link_codes.php?action=pending", token=alice)
        self.assertEqual([r["device_name"] for r in pending["requests"]], ["Kestrivel Desktop (pc)"])
        # Someone else cannot answer alice's request.
        status, _ = await self.call("POST", "device_link_codes.php?action=respond",
                                    {"request_id": red["request_id"], "approve": True}, token=await self.token("bob"))
        self.assertEqual(status, 404)
        await self.call("POST", "device_link_codes.php?action=respond",
                        {"request_id": red["request_id"], "approve": True}, token=alice)
        _, reply = await self.call("GET", "device_link_codes.php?action=poll", query=poll)
        self.assertEqual((reply["status"], reply["user"]["username"]), ("approved", "alice"))
        self.assertTrue(reply["token"])
        _, reply = await self.call("GET", "device_link_codes.php?action=poll", query=poll)
        self.assertEqual((reply["status"], reply["token"]), ("approved", None))

        code = (await self.control("link/generate", {"user": "alice"}))["code"]
        _, red = await self.call("POST", "device_link_codes.php?action=redeem", {"code": code, "device_name": "x"})
        await self.control("link/respond", {"approve": False})
        _, reply = await self.call("GET", "device_link_codes.php?action=poll",
                                   query={"request_id": red["request_id"], "poll_token": red["poll_token"]})
        self.assertEqual(reply["status"], "denied")

        # The control's redeem stands for a new device typing the code.
        code = (await self.control("link/generate", {"user": "alice"}))["code"]
        red = await self.control("link/redeem", {"code": code, "device_name": "Pixel 8"})
        _, pending = await self.call("GET", "device_link_codes.php?action=pending", token=alice)
        self.assertEqual([(r["request_id"], r["device_name"]) for r in pending["requests"]],
                         [(red["request_id"], "Pixel 8")])

        statuses = [(await self.call("POST", "device_link_codes.php?action=redeem", {"code": "ZZZZ-ZZZZ"}))[0]
                    for _ in range(6)]
        self.assertEqual(statuses, [404] * 5 + [429])


class RealtimeTests(ServiceCase):
    async def test_sent_message_reaches_the_other_members_stream_and_resumes_from_last_id(self):
        alice, bob = await self.token("alice"), await self.token("bob")
        async with self.http.get(f"{BASE}/api/sse.php", params={"token": bob, "last_id": "0",
                                                                "client": "desktop_abc"}) as stream:
            self.assertEqual(stream.status, 200)
            reader = SseReader(stream)
            _, sent = await self.call("POST", "messages.php?action=send",
                                      {"conversation_id": 1, "content": "hello bob", "type": "text"}, token=alice)
            first_id, event = await reader.next_event()
            self.assertEqual(event["type"], "new_message")
            self.assertEqual((event["conversation_id"], event["sender_id"], event["content"]),
                             (1, sent["message"]["sender_id"], "hello bob"))
            self.assertEqual(event["message"]["id"], sent["message_id"])
        for text in ("second", "third"):
            await self.call("POST", "messages.php?action=send", {"conversation_id": 1, "content": text}, token=alice)
        async with self.http.get(f"{BASE}/api/sse.php", params={"token": bob, "last_id": str(first_id),
                                                                "client": "desktop_abc"}) as stream:
            reader = SseReader(stream)
            ids, contents = [], []
            for _ in range(2):
                event_id, event = await reader.next_event()
                ids.append(event_id)
                contents.append(event["content"])
            self.assertEqual(contents, ["second", "third"])
            self.assertTrue(first_id < ids[0] < ids[1])
        status, _ = await self.call("GET", "sse.php", query={"token": "bad"})
        self.assertEqual(status, 401)

    async def test_edit_delete_and_reaction_reach_the_other_members_stream(self):
        alice, bob = await self.token("alice"), await self.token("bob")
        _, sent = await self.call("POST", "messages.php?action=send",
                                  {"conversation_id": 1, "content": "first", "type": "text"}, token=alice)
        mid = sent["message_id"]
        async with self.http.get(f"{BASE}/api/sse.php", params={"token": bob, "last_id": "0",
                                                                "client": "desktop_abc"}) as stream:
            reader = SseReader(stream)
            self.assertEqual((await reader.next_event())[1]["type"], "new_message")
            await self.call("POST", "messages.php?action=edit", {"message_id": mid, "content": "changed"},
                            token=alice)
            await self.call("POST", "messages.php?action=react", {"message_id": mid, "emoji": "👍"}, token=bob)
            await self.call("POST", "messages.php?action=react", {"message_id": mid, "emoji": "🎉"}, token=alice)
            # Hiding a message for oneself changes nothing for the others.
            await self.call("POST", "messages.php?action=delete", {"message_id": mid, "for_all": False}, token=alice)
            await self.call("POST", "messages.php?action=delete", {"message_id": mid, "for_all": True}, token=alice)
            events = [(await reader.next_event())[1] for _ in range(3)]
            self.assertEqual([(e["type"], e["message_id"], e["conversation_id"]) for e in events],
                             [("message_edited", mid, 1), ("message_reaction", mid, 1), ("message_deleted", mid, 1)])
            self.assertEqual(events[0]["content"], "changed")
            self.assertEqual(set(events[1]["reactions"]), {"👍", "🎉"})
        # The reacting member's own reaction is not echoed to them; alice hears of bob's.
        async with self.http.get(f"{BASE}/api/sse.php", params={"token": alice, "last_id": "0",
                                                                "client": "desktop_abc"}) as stream:
            event = (await SseReader(stream).next_event())[1]
            bob_id = (await self.call("GET", "auth.php?action=me", token=bob))[1]["user"]["id"]
            self.assertEqual((event["type"], event["user_id"], event["message_id"]), ("message_reaction", bob_id, mid))

    async def test_websocket_auth_events_and_signal_relay(self):
        alice, bob = await self.token("alice"), await self.token("bob")
        async with self.http.ws_connect(f"{BASE}/realtime/") as bad:
            await bad.send_json({"type": "auth", "token": "nope"})
            self.assertEqual((await bad.receive_json(timeout=3))["type"], "error")
            msg = await bad.receive(timeout=3)
            self.assertEqual(msg.type, aiohttp.WSMsgType.CLOSE)
        async with self.http.ws_connect(f"{BASE}/realtime/") as ws_bob, \
                self.http.ws_connect(f"{BASE}/realtime/") as ws_alice:
            await ws_bob.send_json({"type": "auth", "token": bob})
            await ws_alice.send_json({"type": "auth", "token": alice})
            self.assertEqual((await ws_bob.receive_json(timeout=3))["type"], "auth_ok")
            alice_id = (await ws_alice.receive_json(timeout=3))["user_id"]
            await ws_bob.send_json({"type": "ping"})
            self.assertEqual((await ws_bob.receive_json(timeout=3))["type"], "pong")
            await self.call("POST", "messages.php?action=send", {"conversation_id": 1, "content": "over ws"},
                            token=alice)
            event = await ws_bob.receive_json(timeout=3)
            self.assertEqual((event["type"], event["content"]), ("new_message", "over ws"))
            # A signal names its target; the sender is taken from the socket's sign-in, not from the frame.
            bob_id = (await self.call("GET", "auth.php?action=me", token=bob))[1]["user"]["id"]
            await ws_alice.send_json({"type": "call_offer", "target_user_id": bob_id, "sdp": "v=0",
                                      "call_id": "c1", "caller_id": 999})
            offer = await ws_bob.receive_json(timeout=3)
            self.assertEqual((offer["type"], offer["call_id"], offer["from_user_id"], offer["caller_id"]),
                             ("call_offer", "c1", alice_id, alice_id))
            status, _ = await self.call("POST", "ws-relay.php", {"type": "call_end", "target_user_id": bob_id,
                                                                  "call_id": "c1"}, token=alice)
            self.assertEqual(status, 200)
            self.assertEqual((await ws_bob.receive_json(timeout=3))["type"], "call_end")
            status, _ = await self.call("POST", "ws-relay.php", {"type": "new_message", "target_user_id": bob_id},
                                        token=alice)
            self.assertEqual(status, 400)
        frames = await self.received("/realtime/")
        self.assertIn({"type": "ping"}, [f["body"] for f in frames if f["method"] == "WS"])

    async def test_control_push_drop_and_stall(self):
        bob = await self.token("bob")
        params = {"token": bob, "last_id": "0", "client": "desktop_x"}
        async with self.http.get(f"{BASE}/api/sse.php", params=params) as stream:
            reader = SseReader(stream)
            pushed = await self.control("push", {"user": "bob", "event": {"type": "call_ringing", "call_id": "z"}})
            self.assertEqual(await reader.next_event(), (pushed["event_id"], {"type": "call_ringing", "call_id": "z"}))
            await self.control("sse/stall", {"user": "bob"})
            await self.control("push", {"user": "bob", "event": {"type": "x"}})
            with self.assertRaises(asyncio.TimeoutError):
                await reader.next_event(timeout=0.5)
            await self.control("sse/resume", {"user": "bob"})
            self.assertEqual((await reader.next_event())[1], {"type": "x"})
            connections = await self.control("connections")
            self.assertEqual([(c["client"], c["last_id"]) for c in connections["sse"]], [("desktop_x", 0)])
            await self.control("sse/drop", {"user": "bob"})
            with self.assertRaises(EOFError):
                await reader.next_event()

    async def test_stream_closed_while_holding_an_event_lets_the_service_answer(self):
        async def holding(kind):
            for _ in range(100):
                subs = (await self.control("connections"))[kind]
                if any(s["holding"] for s in subs):
                    return True
                await asyncio.sleep(0.05)
            return False

        for kind in ("sse", "ws"):
            with self.subTest(kind=kind):
                await self.control("reset")
                bob = await self.token("bob")
                if kind == "sse":
                    params = {"token": bob, "last_id": "0", "client": "desktop_h"}
                    stream = await self.http.get(f"{BASE}/api/sse.php", params=params)
                    self.assertEqual(await stream.content.readline(), b": connected\n")
                else:
                    stream = await self.http.ws_connect(f"{BASE}/realtime/")
                    await stream.send_json({"type": "auth", "token": bob})
                    self.assertEqual((await stream.receive_json(timeout=3))["type"], "auth_ok")
                try:
                    await self.control(f"{kind}/stall", {"user": "bob"})
                    await self.control("push", {"user": "bob", "event": {"type": "held"}})
                    self.assertTrue(await holding(kind))
                    # The client gives up on the stalled stream; the service must go on answering.
                    await self.control(f"{kind}/drop", {"user": "bob"})
                    async with self.http.get(f"{BASE}/__test/ping", timeout=aiohttp.ClientTimeout(total=5)) as r:
                        self.assertEqual(r.status, 200)
                finally:
                    await self.control(f"{kind}/resume")
                    if kind == "sse":
                        stream.close()
                    else:
                        await stream.close()


class MessagingTests(ServiceCase):
    async def test_lists_carry_the_fields_the_client_reads(self):
        alice = await self.token("alice")
        _, own = await self.call("GET", "conversations.php?action=list", token=alice)
        by_name = {(c.get("name") or c["other_user"]["username"]): c for c in own["conversations"]}
        self.assertEqual(by_name["bob"]["type"], "direct")
        self.assertEqual(by_name["bob"]["unread_count"], 2)
        self.assertEqual(by_name["Weekend Trip"]["type"], "group")
        self.assertEqual(by_name["kestrivel_ai"]["other_user"]["is_ai_bot"], 1)
        _, wa = await self.call("GET", "conversations.php?action=list", token=alice, query={"channel": "whatsapp"})
        self.assertTrue(wa["conversations"])
        self.assertEqual({c["channel"] for c in wa["conversations"]}, {"whatsapp"})
        _, msgs = await self.call("GET", "messages.php?action=list", token=alice,
                                  query={"conversation_id": str(by_name["bob"]["id"]), "limit": "100"})
        kinds = [m["type"] for m in msgs["messages"]]
        self.assertIn("image", kinds)
        reply = next(m for m in msgs["messages"] if m["reply_to_id"])
        self.assertEqual(reply["reply_sender_name"], "Bob Brown")
        # A non-member cannot read a conversation.
        status, _ = await self.call("GET", "messages.php?action=list", token=await self.token("dave"),
                                    query={"conversation_id": str(by_name["bob"]["id"])})
        self.assertEqual(status, 404)

    async def test_file_message_upload_is_served_back(self):
        alice = await self.token("alice")
        form = aiohttp.FormData()
        form.add_field("conversation_id", "1")
        form.add_field("type", "audio")
        form.add_field("duration", "4")
        form.add_field("file", b"OggS-voice", filename="voice.ogg", content_type="audio/ogg")
        status, reply = await self.call("POST", "messages.php?action=send", data=form, token=alice)
        self.assertEqual(status, 200, reply)
        message = reply["message"]
        self.assertEqual((message["type"], message["duration"], message["file_name"]), ("audio", 4, "voice.ogg"))
        async with self.http.get(BASE + message["file_path"]) as r:
            self.assertEqual(await r.read(), b"OggS-voice")
        name = message["file_path"].rsplit("/", 1)[1]
        async with self.http.get(f"{BASE}/api/audio-compat.php", params={"f": name}) as r:
            self.assertEqual((r.status, r.content_type), (200, "audio/ogg"))
        async with self.http.get(f"{BASE}/api/audio-compat.php", params={"f": "../t.db"}) as r:
            self.assertEqual(r.status, 404)
        logged = (await self.received("messages.php?action=send"))[-1]["body"]
        self.assertEqual(logged["fields"]["duration"], "4")
        self.assertEqual(logged["files"][0]["filename"], "voice.ogg")

    async def test_status_upload_413_and_status_groups(self):
        bob = await self.token("bob")
        await self.control("config", {"max_upload_bytes": 1000})
        form = aiohttp.FormData()
        form.add_field("file", b"x" * 5000, filename="big.mp4", content_type="video/mp4")
        status, reply = await self.call("POST", "statuses.php?action=upload", data=form, token=bob)
        self.assertEqual(status, 413)
        form = aiohttp.FormData()
        form.add_field("file", b"x" * 100, filename="clip.mov", content_type="video/quicktime")
        status, up = await self.call("POST", "statuses.php?action=upload", data=form, token=bob)
        self.assertEqual(status, 200)
        self.assertTrue(up["url"].startswith("/uploads/statuses/"))
        await self.call("POST", "statuses.php?action=post",
                        {"content": "", "type": "video", "media_url": up["url"], "bg_color": "#000000"}, token=bob)
        alice = await self.token("alice")
        _, listed = await self.call("GET", "statuses.php?action=list", token=alice)
        bobs = next(g for g in listed["groups"] if g["user"]["username"] == "bob")
        self.assertEqual((bobs["is_me"], bobs["all_viewed"]), (False, False))
        self.assertEqual([s["type"] for s in bobs["statuses"]], ["text", "video"])
        for s in bobs["statuses"]:
            await self.call("POST", "statuses.php?action=view", {"status_id": s["id"]}, token=alice)
        _, listed = await self.call("GET", "statuses.php?action=list", token=alice)
        self.assertTrue(next(g for g in listed["groups"] if g["user"]["username"] == "bob")["all_viewed"])
        _, own = await self.call("GET", "statuses.php?action=list", token=bob)
        self.assertTrue(own["groups"][0]["is_me"])


    async def test_seeded_statuses_views_and_who_viewed(self):
        seeded = await self.control("status", {"user": "dave", "content": "Old news", "bg_color": "#16A34A",
                                               "minutes_ago": 90})
        fresh = await self.control("status", {"user": "dave", "type": "image", "media_url": "/uploads/x.png"})
        alice = await self.token("alice")
        _, listed = await self.call("GET", "statuses.php?action=list", token=alice)
        daves = next(g for g in listed["groups"] if g["user"]["username"] == "dave")
        self.assertEqual([s["id"] for s in daves["statuses"]], [seeded["status"]["id"], fresh["status"]["id"]])
        self.assertEqual(daves["statuses"][0]["bg_color"], "#16A34A")
        self.assertFalse(daves["all_viewed"])
        await self.control("status/view", {"user": "alice", "status_id": seeded["status"]["id"]})
        await self.call("POST", "statuses.php?action=view", {"status_id": fresh["status"]["id"]}, token=alice)
        _, listed = await self.call("GET", "statuses.php?action=list", token=alice)
        self.assertTrue(next(g for g in listed["groups"] if g["user"]["username"] == "dave")["all_viewed"])
        views = await self.control("status/views", {"user": "dave"})
        self.assertEqual(views["views"], [{"status_id": seeded["status"]["id"], "user": "alice"},
                                          {"status_id": fresh["status"]["id"], "user": "alice"}])
        async with self.http.post(f"{BASE}/__test/status", json={"user": "dave", "type": "poll"}) as r:
            self.assertEqual(r.status, 400)


class RestartTests(unittest.IsolatedAsyncioTestCase):
    async def test_a_restart_on_the_same_database_keeps_tokens_and_messages(self):
        with tempfile.TemporaryDirectory() as folder:
            process, base = launch(folder)
            try:
                async with aiohttp.ClientSession() as http:
                    async with http.post(f"{base}/__test/token", json={"user": "alice"}) as r:
                        token = (await r.json())["token"]
                    headers = {"Authorization": "Bearer " + token}
                    async with http.post(f"{base}/api/messages.php?action=send", headers=headers,
                                         json={"conversation_id": 1, "content": "kept"}) as r:
                        self.assertEqual(r.status, 200)
            finally:
                process.terminate()
                process.wait(5)
            process, base = launch(folder)
            try:
                async with aiohttp.ClientSession() as http:
                    async with http.get(f"{base}/api/messages.php", headers=headers,
                                        params={"action": "list", "conversation_id": "1"}) as r:
                        contents = [m["content"] for m in (await r.json())["messages"]]
                    async with http.get(f"{base}/api/users.php", headers=headers,
                                        params={"action": "search", "q": "alice"}) as r:
                        self.assertEqual(len((await r.json())["users"]), 1)
            finally:
                process.terminate()
                process.wait(5)
            self.assertEqual(contents[-1], "kept")


class ControlTests(ServiceCase):
    async def test_failure_injection_counts_down_and_is_logged(self):
        alice = await self.token("alice")
        await self.control("fail", {"path": "messages.php?action=send", "status": 503, "times": 2})
        await self.control("fail", {"path": "conversations.php?action=list", "status": 500, "raw": "<html>oops"})
        for _ in range(2):
            status, reply = await self.call("POST", "messages.php?action=send",
                                            {"conversation_id": 1, "content": "hi"}, token=alice)
            self.assertEqual((status, reply["success"]), (503, False))
        status, _ = await self.call("POST", "messages.php?action=send", {"conversation_id": 1, "content": "hi"},
                                    token=alice)
        self.assertEqual(status, 200)
        status, reply = await self.call("GET", "conversations.php?action=list", token=alice)
        self.assertEqual((status, reply), (500, "<html>oops"))
        sends = await self.received("messages.php?action=send")
        self.assertEqual([s["status"] for s in sends], [503, 503, 200])
        self.assertEqual(sends[0]["body"], {"conversation_id": 1, "content": "hi"})
        self.assertEqual(sends[0]["headers"]["Authorization"], "Bearer " + alice)

        await self.control("fail", {"path": "auth.php?action=me", "status": 200,
                                    "body": {"success": False, "error": "nope"}})
        self.assertEqual(await self.call("GET", "auth.php?action=me", token=alice),
                         (200, {"success": False, "error": "nope"}))
        await self.control("delay", {"path": "auth.php?action=me", "ms": 300})
        started = time.monotonic()
        status, _ = await self.call("GET", "auth.php?action=me", token=alice)
        self.assertEqual(status, 200)
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        await self.control("fail", {"path": "auth.php?action=me", "drop": True})
        with self.assertRaises(aiohttp.ClientError):
            await self.call("GET", "auth.php?action=me", token=alice)

    async def test_update_feed_turn_and_previews_come_from_control(self):
        async with self.http.get(f"{BASE}/app-updates/desktop/latest.json") as r:
            self.assertEqual(r.status, 404)
        archive = await self.control("update/archive", {"name": "update_48.zip", "data_base64": "UEsFBgAAAAA="})
        await self.control("update/feed", {"feed": {"build": 48, "version": "1.48", "url": archive["url"],
                                                    "sha256": archive["sha256"]}})
        async with self.http.get(f"{BASE}/app-updates/desktop/latest.json", params={"t": "1"}) as r:
            feed = await r.json(content_type=None)
        async with self.http.get(feed["url"]) as r:
            self.assertEqual(await r.read(), b"PK\x05\x06\x00\x00\x00\x00")

        alice = await self.token("alice")
        self.assertEqual((await self.call("GET", "turn-config.php", token=alice))[1]["iceServers"], [])
        servers = [{"urls": "turn:127.0.0.1:3478", "username": "u", "credential": "c"}]
        await self.control("turn", {"iceServers": servers})
        self.assertEqual((await self.call("GET", "turn-config.php", token=alice))[1]["iceServers"], servers)
        async with self.http.post(f"{BASE}/__test/turn", json={"iceServers": [{"urls": "stun:192.0.2.1"}]}) as r:
            self.assertEqual(r.status, 400)

        url = "https://example.com/trip"
        _, plain = await self.call("GET", "link-preview.php", token=alice, query={"url": url})
        self.assertEqual((plain["success"], plain["site"], plain["image"]), (True, "example.com", ""))
        await self.control("link-preview", {"url": url, "preview": {"title": "Trip", "image": "/uploads/x.png"}})
        _, set_ = await self.call("GET", "link-preview.php", token=alice, query={"url": url})
        self.assertEqual((set_["success"], set_["title"]), (True, "Trip"))

    async def test_whatsapp_link_picture_qr_and_connect_without_qr(self):
        dave = await self.token("dave")
        _, first = await self.call("GET", "whatsapp-connection.php", token=dave, query={"action": "status"})
        self.assertEqual((first["connected"], "qr_raw" in first, "qr" in first), (False, False, False))
        # A connect that makes no QR, as a service still waiting for WhatsApp would answer.
        await self.control("whatsapp", {"user": "dave", "connect_qr": False})
        _, empty = await self.call("POST", "whatsapp-connection.php?action=connect", body={}, token=dave)
        self.assertNotIn("qr_raw", empty)
        png = "data:image/png;base64,iVBORw0KGgo="
        await self.control("whatsapp", {"user": "dave", "qr": png, "qr_age": 61})
        _, pic = await self.call("GET", "whatsapp-connection.php", token=dave, query={"action": "status"})
        self.assertEqual((pic["qr"], pic["qr_age"]), (png, 61))
        # Linked: no QR of either kind; a reset forgets the test settings.
        await self.control("whatsapp", {"user": "dave", "connected": True})
        _, linked = await self.call("GET", "whatsapp-connection.php", token=dave, query={"action": "status"})
        self.assertEqual((linked["connected"], "qr" in linked, "qr_age" in linked), (True, False, False))
        await self.control("reset")
        dave = await self.token("dave")
        _, fresh = await self.call("POST", "whatsapp-connection.php?action=connect", body={}, token=dave)
        self.assertTrue(fresh["qr_raw"])
        self.assertNotIn("qr", fresh)


if __name__ == "__main__":
    unittest.main()
