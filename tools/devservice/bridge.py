"""The WhatsApp call bridge `voip-bridge.php` of the development service, with a simulated WhatsApp side.

Requests (`?action=...&cid=...`): GET `status`, `ringing`, `events` (a text stream of `data: {json}` events, one
empty line after each), POST `call` {phone}, `accept` {call_id}, `reject` {call_id}, `end` {call_id}, `webrtc`
{call_id, sdp_offer}. The bridge answers the client's (non-trickled) offer with its own webrtcbin, gathering on
loopback only, and carries raw 16 kHz mono 16-bit PCM on the data channel "pcm": once a call is connected it plays
a tone there (or echoes what it receives) and records everything it receives.

A placed call is answered by the simulated peer after `answer_after_ms` ("call-status" "connected"); an accepted
incoming call counts as connected once its audio channel opens.

Control (`/__test/bridge/...`, POST, JSON bodies):
- `config` {enabled, paired, mode: "tone" | "echo" | "silent", tone_hz, answer_after_ms, auto_answer}
- `incoming` {peer} -> {call_id}: a call rings at the client (feed event "incoming" and the ringing list)
- `status` {call_id, status}: pushes a "call-status" event ("connected", "busy", "rejected", "ended", ...)
- `end` {call_id}: the peer hangs up ("call-ended")
- `calls` -> {calls: [...]}: every call with its state
- `received` {call_id, freq?} -> {messages, bytes, max_message, sizes, rms, share?}: what the bridge received
"""

import array
import asyncio
import ctypes
import itertools
import json
import math
import threading
import time

from aiohttp import web

from state import ApiError, as_int, digits, ok

try:
    import gi

    gi.require_version("Gst", "1.0")
    gi.require_version("GstWebRTC", "1.0")
    gi.require_version("GstSdp", "1.0")
    from gi.repository import GLib, GObject, Gst, GstSdp, GstWebRTC  # noqa: E402

    Gst.init(None)
    MEDIA_ERROR = None if Gst.ElementFactory.make("webrtcbin", None) else "webrtcbin is missing"
except (ImportError, ValueError) as err:  # the bridge still answers, but cannot carry audio
    MEDIA_ERROR = f"GStreamer bindings unavailable: {err}"

_gobject = ctypes.CDLL("libgobject-2.0.so.0")
_gobject.g_object_ref.argtypes = [ctypes.c_void_p]
_gobject.g_object_ref.restype = ctypes.c_void_p
_capsule_pointer = ctypes.pythonapi.PyCapsule_GetPointer
_capsule_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
_capsule_pointer.restype = ctypes.c_void_p


def loopback_webrtcbin(name):
    """A webrtcbin whose ICE agent offers loopback candidates only.

    The agent is made here because webrtcbin's own cannot be reached from Python without breaking its reference
    count; webrtcbin takes the one it is given without a reference of its own, so it gets one."""
    agent = GObject.new(GObject.type_from_name("GstWebRTCNice"), name=f"{name}-ice")
    # No UPnP port mapping: its discovery would multicast on every interface.
    agent.get_property("agent").set_property("upnp", False)
    agent.emit("add-local-ip-address", "127.0.0.1")
    webrtc = Gst.ElementFactory.make_with_properties("webrtcbin", ["ice-agent"], [agent])
    _gobject.g_object_ref(_capsule_pointer(agent.__gpointer__, None))
    return webrtc, agent

SAMPLE_RATE = 16000
FRAME_BYTES = 640            # 20 ms of 16 kHz mono 16-bit audio
FRAME_SECONDS = 0.02
RECEIVED_LIMIT = 60 * SAMPLE_RATE * 2  # keep at most a minute of what arrives
GATHER_LIMIT_SECONDS = 3.0
DEFAULT_CONFIG = {
    "enabled": True,
    "paired": True,
    "mode": "tone",
    "tone_hz": 440.0,
    "answer_after_ms": 400,
    "auto_answer": True,
}

_glib_loop = None


def _ensure_glib_loop():
    """webrtcbin and libnice may schedule work on the default main context: keep one turning."""
    global _glib_loop
    if _glib_loop is None and MEDIA_ERROR is None:
        _glib_loop = GLib.MainLoop()
        threading.Thread(target=_glib_loop.run, name="bridge-glib", daemon=True).start()


class PeerSide:
    """The bridge's end of one call's WebRTC connection: a webrtcbin that answers the client's offer."""

    def __init__(self, call, loop):
        self.call = call
        self.loop = loop
        self.channel = None
        self.open = asyncio.Event()
        self.pipeline = Gst.Pipeline.new(f"bridge-{call.id}")
        self.webrtc, self.agent = loopback_webrtcbin(f"bridge-{call.id}")
        self.pipeline.add(self.webrtc)
        self.webrtc.connect("on-data-channel", self._on_data_channel)
        self.pipeline.set_state(Gst.State.PLAYING)

    async def answer(self, offer_sdp):
        ok_, sdp = GstSdp.SDPMessage.new_from_text(offer_sdp)
        if ok_ != GstSdp.SDPResult.OK:
            raise ApiError(400, "The offer cannot be read")
        offer = GstWebRTC.WebRTCSessionDescription.new(GstWebRTC.WebRTCSDPType.OFFER, sdp)
        await self._promise("set-remote-description", offer)
        answer_text = await self._promise("create-answer", None, field="answer")
        if not answer_text:
            raise ApiError(500, "No answer was made")
        _, answer_sdp = GstSdp.SDPMessage.new_from_text(answer_text)
        answer = GstWebRTC.WebRTCSessionDescription.new(GstWebRTC.WebRTCSDPType.ANSWER, answer_sdp)
        await self._promise("set-local-description", answer)
        deadline = time.monotonic() + GATHER_LIMIT_SECONDS
        while self.webrtc.get_property("ice-gathering-state") != GstWebRTC.WebRTCICEGatheringState.COMPLETE:
            if time.monotonic() > deadline:
                break
            await asyncio.sleep(0.02)
        local = self.webrtc.get_property("local-description")
        return local.sdp.as_text()

    def _promise(self, action, description, field=None):
        """Runs a webrtcbin step; resolves with the SDP text of `field` of its reply, if asked for."""
        future = self.loop.create_future()

        def done(promise, *_):
            result = promise.wait()
            reply = promise.get_reply() if result == Gst.PromiseResult.REPLIED else None
            error = None
            value = None
            if result != Gst.PromiseResult.REPLIED:
                error = f"{action} was interrupted"
            elif reply is not None and reply.has_field("error"):
                error = f"{action}: {reply.get_value('error')}"
            elif field and reply is not None:
                # Read while the promise still owns the reply.
                made = reply.get_value(field)
                value = made.sdp.as_text() if made is not None and made.sdp is not None else None
            self.loop.call_soon_threadsafe(_settle, future, error, value)

        promise = Gst.Promise.new_with_change_func(done)
        if description is None:
            self.webrtc.emit(action, None, promise)
        else:
            self.webrtc.emit(action, description, promise)
        return future

    def _on_data_channel(self, _webrtc, channel):
        if channel.get_property("label") != "pcm":
            return
        self.channel = channel
        channel.connect("on-message-data", self._on_data)
        channel.connect("on-open", lambda *_: self.loop.call_soon_threadsafe(self.open.set))
        if channel.get_property("ready-state") == GstWebRTC.WebRTCDataChannelState.OPEN:
            self.loop.call_soon_threadsafe(self.open.set)

    def _on_data(self, _channel, data):
        payload = bytes(data.get_data()) if data is not None else b""
        self.loop.call_soon_threadsafe(self.call.received_audio, payload)

    def send(self, frame):
        channel = self.channel
        if channel is None or channel.get_property("ready-state") != GstWebRTC.WebRTCDataChannelState.OPEN:
            return False
        channel.emit("send-data", GLib.Bytes.new(frame))
        return True

    def close(self):
        if self.channel is not None:
            try:
                self.channel.close()
            except Exception:  # already closed by the peer
                pass
        self.pipeline.set_state(Gst.State.NULL)
        self.channel = None


def _settle(future, error, value):
    if future.done():
        return
    if error:
        future.set_exception(ApiError(500, error))
    else:
        future.set_result(value)


class Call:
    def __init__(self, bridge, call_id, peer, outgoing):
        self.bridge = bridge
        self.id = call_id
        self.peer = peer
        self.outgoing = outgoing
        self.state = "ringing"   # ringing, accepted, connected, ended
        self.peer_side = None
        self.sender = None
        self.messages = 0
        self.max_message = 0
        self.sizes = []
        self.received = bytearray()

    def json(self):
        return {"call_id": self.id, "peer": self.peer, "outgoing": self.outgoing, "state": self.state,
                "audio": self.peer_side is not None, "messages": self.messages, "bytes": len(self.received)}

    def received_audio(self, payload):
        if self.state == "ended":
            return
        self.messages += 1
        self.max_message = max(self.max_message, len(payload))
        if len(self.sizes) < 200:
            self.sizes.append(len(payload))
        if len(self.received) < RECEIVED_LIMIT:
            self.received.extend(payload[: RECEIVED_LIMIT - len(self.received)])
        if self.bridge.config["mode"] == "echo" and self.peer_side is not None:
            for start in range(0, len(payload), FRAME_BYTES):
                self.peer_side.send(payload[start:start + FRAME_BYTES])

    def start_audio(self):
        if self.sender is None and self.peer_side is not None:
            self.sender = asyncio.ensure_future(self._send_tone())

    async def _send_tone(self):
        await self.peer_side.open.wait()
        phase = 0
        next_at = time.monotonic()
        while self.state == "connected" and self.peer_side is not None:
            if self.bridge.config["mode"] == "tone":
                hz = float(self.bridge.config["tone_hz"])
                samples = array.array("h", (int(12000 * math.sin(2 * math.pi * hz * (phase + i) / SAMPLE_RATE))
                                            for i in range(FRAME_BYTES // 2)))
                phase += FRAME_BYTES // 2
                self.peer_side.send(samples.tobytes())
            next_at += FRAME_SECONDS
            await asyncio.sleep(max(0.0, next_at - time.monotonic()))

    def finish(self):
        self.state = "ended"
        if self.sender is not None:
            self.sender.cancel()
            self.sender = None
        if self.peer_side is not None:
            self.peer_side.close()
            self.peer_side = None


class Bridge:
    def __init__(self, state):
        self.state = state
        self.ids = itertools.count(1)
        self.reset()

    def reset(self):
        for call in list(getattr(self, "calls", {}).values()):
            call.finish()
        for queue in list(getattr(self, "listeners", ())):
            queue.put_nowait(None)
        self.config = dict(DEFAULT_CONFIG)
        self.calls = {}
        self.listeners = set()

    def push(self, event):
        for queue in list(self.listeners):
            queue.put_nowait(event)

    def call_of(self, body):
        call = self.calls.get(str(body.get("call_id") or ""))
        if call is None:
            raise ApiError(404, "No such call")
        return call

    def new_call(self, peer, outgoing):
        call = Call(self, f"wa_{int(time.time())}_{next(self.ids)}", peer, outgoing)
        self.calls[call.id] = call
        return call

    def end(self, call, event=True):
        if call.state == "ended":
            return
        call.finish()
        if event:
            self.push({"type": "call-ended", "id": call.id})

    def connect(self, call):
        if call.state in ("ended", "connected"):
            return
        call.state = "connected"
        self.push({"type": "call-status", "id": call.id, "status": "connected"})
        call.start_audio()

    async def answer_later(self, call):
        await asyncio.sleep(self.config["answer_after_ms"] / 1000)
        if self.config["auto_answer"] and call.state == "ringing":
            self.connect(call)


def check_token(state, request):
    """The bridge reuses the client's token when it has one; a token that is given must be valid."""
    header = request.headers.get("Authorization", "")
    if header and state.user_for_token(header[7:].strip() if header.startswith("Bearer ") else "") is None:
        raise ApiError(401, "Unauthorized")


async def body_of(request):
    if not request.can_read_body:
        return {}
    try:
        body = json.loads((await request.read()).decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        raise ApiError(400, "Invalid JSON body")
    if not isinstance(body, dict):
        raise ApiError(400, "Expected a JSON object")
    entry = request.get("log_entry")
    if entry is not None:
        entry["body"] = body
    return body


def register(app, state):
    bridge = Bridge(state)
    state.bridge = bridge
    state.reset_hooks.append(bridge.reset)

    async def events(request):
        response = web.StreamResponse(headers={"Content-Type": "text/event-stream", "Cache-Control": "no-cache"})
        await response.prepare(request)
        queue = asyncio.Queue()
        bridge.listeners.add(queue)
        try:
            await response.write(b": bridge events\n\n")
            while True:
                try:
                    event = await asyncio.wait_for(queue.get(), timeout=15)
                except asyncio.TimeoutError:
                    await response.write(b": ping\n\n")
                    continue
                if event is None:
                    break
                await response.write(f"data: {json.dumps(event)}\n\n".encode())
        except (ConnectionResetError, asyncio.CancelledError):
            pass
        finally:
            bridge.listeners.discard(queue)
        return response

    async def voip_bridge(request):
        check_token(state, request)
        action = request.query.get("action", "")
        if request.method == "GET":
            if action == "status":
                return ok(enabled=bridge.config["enabled"], paired=bridge.config["paired"])
            if action == "ringing":
                return ok(calls=[{"callId": c.id, "peerPhone": c.peer} for c in bridge.calls.values()
                                 if not c.outgoing and c.state == "ringing"])
            if action == "events":
                return await events(request)
        elif request.method == "POST":
            body = await body_of(request)
            if action == "call":
                phone = digits(body.get("phone"))
                if not (bridge.config["enabled"] and bridge.config["paired"]):
                    return web.json_response({"success": False, "error": "WhatsApp calling is not linked"})
                if len(phone) < 8:
                    return web.json_response({"success": False, "error": "Invalid phone number"})
                call = bridge.new_call(phone, outgoing=True)
                asyncio.ensure_future(bridge.answer_later(call))
                return ok(call_id=call.id)
            if action == "accept":
                call = bridge.call_of(body)
                if call.state != "ringing" or call.outgoing:
                    return web.json_response({"success": False, "error": "The call is no longer ringing"})
                call.state = "accepted"
                return ok()
            if action in ("reject", "end"):
                call = bridge.calls.get(str(body.get("call_id") or ""))
                if call is not None:
                    bridge.end(call)
                return ok()
            if action == "webrtc":
                call = bridge.call_of(body)
                if call.state == "ended":
                    return web.json_response({"success": False, "error": "The call has ended"})
                if MEDIA_ERROR:
                    return web.json_response({"success": False, "error": MEDIA_ERROR})
                offer = str(body.get("sdp_offer") or "")
                if not offer:
                    return web.json_response({"success": False, "error": "No offer"})
                _ensure_glib_loop()
                if call.peer_side is not None:
                    call.peer_side.close()
                call.peer_side = PeerSide(call, asyncio.get_running_loop())
                answer = await call.peer_side.answer(offer)
                if call.state == "accepted":
                    asyncio.ensure_future(_connect_when_open(bridge, call))
                elif call.state == "connected":
                    call.start_audio()
                return ok(sdp_answer=answer)
        raise ApiError(400, f"Unknown action for voip-bridge.php: {action or '(none)'}")

    async def control(request):
        body = await body_of(request)
        name = request.match_info["name"]
        if name == "config":
            for key in DEFAULT_CONFIG:
                if key in body:
                    bridge.config[key] = type(DEFAULT_CONFIG[key])(body[key])
            return ok(config=bridge.config)
        if name == "incoming":
            call = bridge.new_call(digits(body.get("peer")) or str(body.get("peer") or ""), outgoing=False)
            call.peer = str(body.get("peer") or call.peer)
            bridge.push({"type": "incoming", "id": call.id, "peerPhone": call.peer})
            return ok(call_id=call.id)
        if name == "status":
            call = bridge.call_of(body)
            status = str(body.get("status") or "")
            if status == "connected":
                bridge.connect(call)
            else:
                if status in ("rejected", "busy", "ended", "failed"):
                    bridge.end(call, event=False)
                bridge.push({"type": "call-status", "id": call.id, "status": status})
            return ok()
        if name == "end":
            bridge.end(bridge.call_of(body))
            return ok()
        if name == "calls":
            return ok(calls=[c.json() for c in bridge.calls.values()])
        if name == "received":
            call = bridge.call_of(body)
            samples = array.array("h")
            samples.frombytes(bytes(call.received[: len(call.received) // 2 * 2]))
            power = sum(s * s for s in samples)
            result = {"messages": call.messages, "bytes": len(call.received), "max_message": call.max_message,
                      "sizes": call.sizes, "rms": math.sqrt(power / len(samples)) if samples else 0.0}
            freq = body.get("freq")
            if freq and samples:
                result["share"] = tone_share(samples[-SAMPLE_RATE:], float(freq))
            return ok(**result)
        raise ApiError(404, f"No such control: bridge/{name}")

    app.router.add_route("*", "/voip-bridge.php", voip_bridge)
    app.router.add_route("POST", "/__test/bridge/{name}", control)


async def _connect_when_open(bridge, call):
    try:
        await asyncio.wait_for(call.peer_side.open.wait(), timeout=10)
    except (asyncio.TimeoutError, AttributeError):
        return
    bridge.connect(call)


def tone_share(samples, freq):
    """The share of the power at `freq` (Goertzel over a Hann window): near 1 for a clean tone."""
    n = len(samples)
    if n < 16:
        return 0.0
    w = 2 * math.pi * freq / SAMPLE_RATE
    coeff = 2 * math.cos(w)
    s1 = s2 = 0.0
    window_sum = power = 0.0
    for i, x in enumerate(samples):
        hann = 0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))
        window_sum += hann
        power += x * x
        s1, s2 = x * hann + coeff * s1 - s2, s1
    magnitude2 = s1 * s1 + s2 * s2 - coeff * s1 * s2
    mean_square = power / n
    return 0.0 if mean_square <= 0 else (2 * magnitude2 / (window_sum * window_sum)) / mean_square
