"""The event stream (sse.php), the WebSocket relay (/realtime/), the call-signal relay and the ICE configuration."""

import asyncio
import json
import time

from aiohttp import WSMsgType, web

from api import state_of
from state import ApiError, Subscriber, as_int, ok

SIGNAL_PREFIXES = ("call_", "incoming_call")


def stall_of(state, kind, user_id):
    stalls = state.stalls[kind]
    return stalls.get(user_id) or stalls.get(None)


async def wait_while_stalled(state, kind, sub):
    """A stalled connection sends and reads nothing until the control interface lets it go."""
    while not sub.closed.is_set():
        wake = stall_of(state, kind, sub.user_id)
        if wake is None:
            return
        await first_of(wake.wait(), sub.closed.wait())


async def first_of(*aws, timeout=None):
    tasks = [asyncio.ensure_future(a) for a in aws]
    try:
        done, _ = await asyncio.wait(tasks, timeout=timeout, return_when=asyncio.FIRST_COMPLETED)
    finally:
        for t in tasks:
            if not t.done():
                t.cancel()
    return tasks, done


async def next_event(sub, timeout):
    """The next queued event, None on time-out, or "closed" when the connection is to be dropped."""
    (get, closed), done = await first_of(sub.queue.get(), sub.closed.wait(), timeout=timeout)
    if closed in done or sub.closed.is_set():
        return "closed"
    if get in done:
        return get.result()
    return None


def deliver_signal(state, sender, payload):
    """Relays a call signal to its target. The sender fields come from the signed-in sender, never the body."""
    kind = str(payload.get("type") or "")
    if not kind.startswith(SIGNAL_PREFIXES):
        raise ApiError(400, "Unknown signal type")
    target = state.user_row(as_int(payload.get("target_user_id")))
    if target is None or target["id"] == sender["id"]:
        raise ApiError(404, "Unknown target user")
    if state.db.execute("SELECT 1 FROM blocks WHERE user_id = ? AND blocked_id = ?",
                        (target["id"], sender["id"])).fetchone():
        return None
    event = dict(payload)
    event["from_user_id"] = sender["id"]
    for key in ("answerer_id", "caller_id"):
        if key in event:
            event[key] = sender["id"]
    event["from_display_name"] = sender["display_name"]
    event["from_avatar"] = sender["avatar"] or ""
    return state.hub.push(target["id"], event)


async def sse(request):
    state = state_of(request)
    user = state.user_for_token(request.query.get("token", ""))
    if user is None:
        raise ApiError(401, "Unauthorized")
    last_id = max(0, as_int(request.query.get("last_id"), 0))
    client = request.query.get("client", "")
    # A client that reconnects replaces its earlier stream.
    for other in state.hub.subscribers("sse", user["id"]):
        if client and other.client == client:
            other.closed.set()
    sub = Subscriber(user["id"], client)
    sub.info = {"last_id": last_id, "transport": request.transport}
    state.hub.add("sse", sub)
    response = web.StreamResponse(headers={"Content-Type": "text/event-stream", "Cache-Control": "no-cache",
                                           "X-Accel-Buffering": "no"})
    try:
        await response.prepare(request)
        since = 0 if last_id > 0 else time.time() - state.config["sse_replay_seconds"]
        sent = last_id
        await wait_while_stalled(state, "sse", sub)
        if sub.closed.is_set():
            return response
        await response.write(b": connected\n\n")
        for event_id, event in state.hub.backlog(user["id"], last_id, since):
            await write_event(response, event_id, event)
            sent = event_id
        held = None
        while True:
            await wait_while_stalled(state, "sse", sub)
            # A stream closed while stalled ends here, also with an event held: the stall would not end it.
            if sub.closed.is_set():
                break
            item = held or await next_event(sub, state.config["sse_ping_seconds"])
            held = None
            if item == "closed":
                break
            if stall_of(state, "sse", sub.user_id) is not None:
                # Stalled while waiting: keep the event for when the stall ends.
                held = sub.info["held"] = item
                continue
            sub.info["held"] = None
            if item is None:
                await response.write(b": ping\n\n")
                continue
            event_id, event = item
            if event_id <= sent:
                continue
            await write_event(response, event_id, event)
            sent = event_id
    except (ConnectionResetError, asyncio.CancelledError):
        pass
    finally:
        state.hub.remove("sse", sub)
    return response


async def write_event(response, event_id, event):
    await response.write(f"id: {event_id}\ndata: {json.dumps(event, ensure_ascii=False)}\n\n".encode("utf-8"))


async def realtime(request):
    state = state_of(request)
    ws = web.WebSocketResponse(autoping=True)
    await ws.prepare(request)
    try:
        first = await ws.receive(timeout=state.config["ws_auth_seconds"])
    except asyncio.TimeoutError:
        await ws.close(code=4408, message=b"auth timeout")
        return ws
    user = None
    if first.type == WSMsgType.TEXT:
        state.record_frame(None, first.data)
        try:
            frame = json.loads(first.data)
        except ValueError:
            frame = None
        if isinstance(frame, dict) and frame.get("type") == "auth":
            user = state.user_for_token(str(frame.get("token") or ""))
    if user is None:
        if not ws.closed:
            await ws.send_json({"type": "error", "error": "Unauthorized"})
            await ws.close(code=4401, message=b"unauthorized")
        return ws
    sub = Subscriber(user["id"])
    sub.info = {"transport": request.transport}
    state.hub.add("ws", sub)
    try:
        await ws.send_json({"type": "auth_ok", "user_id": user["id"]})
        tasks, done = await first_of(ws_reader(state, ws, sub, user), ws_writer(state, ws, sub))
        for task in done:
            if not task.cancelled():
                task.exception()  # a socket that went away mid-send ends the connection, nothing more
    except (ConnectionResetError, asyncio.CancelledError):
        pass
    finally:
        state.hub.remove("ws", sub)
        if not ws.closed:
            await ws.close()
    return ws


async def ws_reader(state, ws, sub, user):
    while True:
        await wait_while_stalled(state, "ws", sub)
        if sub.closed.is_set():
            return
        msg = await ws.receive()
        if msg.type in (WSMsgType.CLOSE, WSMsgType.CLOSING, WSMsgType.CLOSED, WSMsgType.ERROR):
            return
        if msg.type != WSMsgType.TEXT:
            continue
        entry = state.record_frame(sub.user_id, msg.data)
        try:
            frame = json.loads(msg.data)
        except ValueError:
            continue
        if not isinstance(frame, dict):
            continue
        kind = str(frame.get("type") or "")
        if kind == "ping":
            await ws.send_json({"type": "pong"})
        elif kind.startswith(SIGNAL_PREFIXES):
            try:
                deliver_signal(state, user, frame)
            except ApiError as err:
                entry["error"] = err.message


async def ws_writer(state, ws, sub):
    held = None
    while True:
        await wait_while_stalled(state, "ws", sub)
        if sub.closed.is_set():
            return
        item = held or await next_event(sub, None)
        held = None
        if item == "closed":
            return
        if stall_of(state, "ws", sub.user_id) is not None:
            held = sub.info["held"] = item
            continue
        sub.info["held"] = None
        await ws.send_json(item[1])


async def ws_relay(request):
    state = state_of(request)
    user = state.require_user(request)
    body = await state.read_json(request)
    event_id = deliver_signal(state, user, body)
    return ok(delivered=event_id is not None)


async def turn_config(request):
    state = state_of(request)
    state.require_user(request)
    return ok(iceServers=state.turn_servers)


def register(app, router, state):
    router.script("sse.php", "GET")(sse)
    router.script("ws-relay.php", "POST")(ws_relay)
    router.script("turn-config.php", "GET")(turn_config)
    app.router.add_get("/realtime/", realtime)
    app.router.add_get("/realtime", realtime)
