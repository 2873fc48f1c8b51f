"""Dispatch of the service scripts under /api/: one script per area, the operation named by `action`."""

from aiohttp import web

from state import ApiError


class ApiRouter:
    def __init__(self):
        self.scripts = {}   # script -> {action: (method, handler)}
        self.plain = {}     # script without actions -> {method: handler}

    def action(self, script, action, method="GET"):
        def wrap(handler):
            self.scripts.setdefault(script, {})[action] = (method, handler)
            return handler
        return wrap

    def script(self, script, method="GET"):
        def wrap(handler):
            self.plain.setdefault(script, {})[method] = handler
            return handler
        return wrap

    def install(self, app, prefix="/api"):
        for script, actions in self.scripts.items():
            app.router.add_route("*", f"{prefix}/{script}", self._dispatcher(script, actions))
        for script, methods in self.plain.items():
            app.router.add_route("*", f"{prefix}/{script}", self._plain(methods))

    @staticmethod
    def _dispatcher(script, actions):
        async def handle(request):
            name = request.query.get("action", "")
            if name not in actions:
                raise ApiError(400, f"Unknown action for {script}: {name or '(none)'}")
            method, handler = actions[name]
            if request.method != method:
                raise ApiError(405, f"{script}?action={name} expects {method}")
            return await handler(request)
        return handle

    @staticmethod
    def _plain(methods):
        async def handle(request):
            handler = methods.get(request.method)
            if handler is None:
                raise ApiError(405, "Method not allowed")
            return await handler(request)
        return handle


def state_of(request):
    return request.app["state"]


def json_error(status, message, **extra):
    body = {"success": False, "error": message}
    body.update(extra)
    return web.json_response(body, status=status)
