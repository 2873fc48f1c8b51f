"""Kestrivel development service: a loopback stand-in for the service, for tests and development runs.

Usage: /usr/bin/python3 server.py [--port N] [--db PATH] [--uploads DIR] [--port-file PATH] [--parent-pid PID]
"""

import argparse
import asyncio
import importlib
import json
import os
import signal
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from aiohttp import web  # noqa: E402

from api import ApiRouter, json_error  # noqa: E402
from control import is_loopback  # noqa: E402
from state import ApiError, State  # noqa: E402

MODULES = ["auth", "conversations", "messages", "statuses", "users", "whatsapp", "ai", "media", "realtime",
           "control"]


async def read_logged_body(request, entry):
    """Keeps what a failed request carried, so tests can still assert on it."""
    if not request.can_read_body:
        return
    raw = await request.read()
    if request.content_type == "application/json":
        try:
            entry["body"] = json.loads(raw.decode("utf-8"))
            return
        except (UnicodeDecodeError, ValueError):
            pass
    if request.content_type.startswith("multipart/"):
        entry["body"] = {"multipart_bytes": len(raw)}
    else:
        entry["body"] = raw.decode("utf-8", "replace")


@web.middleware
async def service_middleware(request, handler):
    state = request.app["state"]
    testing = request.path.startswith("/__test/")
    if testing and not is_loopback(request.remote or ""):
        return json_error(403, "Control interface is loopback only")
    entry = None
    if not testing:
        entry = state.record(request)
        request["log_entry"] = entry
        fault = state.take_fault(request)
        if fault is not None:
            if fault["delay_ms"]:
                await asyncio.sleep(fault["delay_ms"] / 1000)
            if fault["drop"]:
                await read_logged_body(request, entry)
                entry["status"] = "dropped"
                request.transport.abort()
                return web.Response(status=599)
            if fault["status"] is not None:
                await read_logged_body(request, entry)
                entry["status"] = fault["status"]
                if fault["raw"] is not None:
                    return web.Response(status=fault["status"], text=str(fault["raw"]), content_type="text/html")
                body = fault["body"] if fault["body"] is not None else {
                    "success": False, "error": f"Injected failure ({fault['status']})"}
                return web.json_response(body, status=fault["status"])
    try:
        response = await handler(request)
    except ApiError as err:
        response = json_error(err.status, err.message, **err.extra)
    except web.HTTPException as err:
        if err.status < 400:
            raise
        response = json_error(err.status, err.reason)
    except (ConnectionResetError, asyncio.CancelledError):
        raise
    except Exception as err:  # a fault of the service itself: answer, and show it on stderr
        traceback.print_exc()
        response = json_error(500, f"Internal error: {err}")
    if entry is not None:
        entry["status"] = response.status
    return response


def build_app(state):
    app = web.Application(middlewares=[service_middleware], client_max_size=8 * 1024 * 1024)
    app["state"] = state
    router = ApiRouter()
    state.router = router
    for name in MODULES:
        importlib.import_module(name).register(app, router, state)
    # The WhatsApp call bridge lives in its own module, owned separately.
    if os.path.exists(os.path.join(HERE, "bridge.py")):
        importlib.import_module("bridge").register(app, state)
    router.install(app)

    async def not_found(request):
        raise ApiError(404, f"No such endpoint: {request.path}")
    app.router.add_route("*", "/{tail:.*}", not_found)
    return app


def default_db():
    return os.path.join(os.path.expanduser("~"), ".cache", "kestrivel-devservice", "devservice.db")


async def watch_parent(pid, stop):
    """A test that crashed must not leave its service running."""
    started_by = os.getppid()
    while not stop.is_set():
        # An orphan is handed to another parent; a dead parent may linger unreaped, so both are checked.
        try:
            os.kill(pid, 0)
            alive = os.getppid() == pid or pid != started_by
        except ProcessLookupError:
            alive = False
        except PermissionError:
            alive = True
        if not alive:
            stop.set()
            return
        await asyncio.sleep(0.5)


async def serve(args):
    db_path = os.path.abspath(args.db)
    uploads = os.path.abspath(args.uploads or os.path.splitext(db_path)[0] + "_uploads")
    state = State(db_path, uploads)
    app = build_app(state)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", args.port, shutdown_timeout=1.0)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    state.base_url = f"http://127.0.0.1:{port}"
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(f"{port}\n")
        os.replace(tmp, args.port_file)
    print(f"devservice listening on {state.base_url}", flush=True)

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(sig, stop.set)
    if args.parent_pid:
        loop.create_task(watch_parent(args.parent_pid, stop))
    await stop.wait()
    for sub in state.hub.subscribers("sse") + state.hub.subscribers("ws"):
        sub.closed.set()
    await runner.cleanup()
    state.db.close()


def main():
    parser = argparse.ArgumentParser(description="Kestrivel development service (loopback only)")
    parser.add_argument("--port", type=int, default=8787, help="port on 127.0.0.1; 0 picks a free one")
    parser.add_argument("--db", default=default_db(), help="SQLite file; a new one is seeded with demo data")
    parser.add_argument("--uploads", default=None, help="folder for uploaded media (default: beside the db)")
    parser.add_argument("--port-file", default=None, help="write the chosen port to this file")
    parser.add_argument("--parent-pid", type=int, default=0, help="stop when this process has ended")
    args = parser.parse_args()
    asyncio.run(serve(args))


if __name__ == "__main__":
    main()
