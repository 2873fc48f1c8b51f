"""Uploaded media, playable copies of voice files, and the self-update feed with its archives."""

import json
import os

from aiohttp import web

from api import state_of

AUDIO_TYPES = {
    ".ogg": "audio/ogg", ".opus": "audio/ogg", ".oga": "audio/ogg", ".webm": "audio/webm",
    ".amr": "audio/amr", ".3gp": "audio/3gpp", ".m4a": "audio/mp4", ".aac": "audio/aac", ".mp3": "audio/mpeg",
}


async def audio_compat(request):
    """The service would transcode; here the uploaded file itself is served with an audio type."""
    state = state_of(request)
    name = os.path.basename(request.query.get("f", "").replace("\\", "/"))
    path = os.path.join(state.uploads_dir, "messages", name)
    if not name or name.startswith(".") or not os.path.isfile(path):
        return web.json_response({"success": False, "error": "File not found"}, status=404)
    content_type = AUDIO_TYPES.get(os.path.splitext(name)[1].lower(), "application/octet-stream")
    return web.FileResponse(path, headers={"Content-Type": content_type})


async def uploads(request):
    state = state_of(request)
    rel = request.match_info["path"]
    root = os.path.realpath(state.uploads_dir)
    path = os.path.realpath(os.path.join(root, rel))
    if not path.startswith(root + os.sep) or not os.path.isfile(path):
        raise web.HTTPNotFound()
    return web.FileResponse(path)


async def update_feed(request):
    state = state_of(request)
    feed = state.update_feed
    if feed is None:
        return web.json_response({"success": False, "error": "No update feed"}, status=404)
    if isinstance(feed, str):
        return web.Response(text=feed, content_type="application/json")
    return web.Response(text=json.dumps(feed), content_type="application/json")


async def update_archive(request):
    state = state_of(request)
    data = state.update_archives.get(request.match_info["name"])
    if data is None:
        raise web.HTTPNotFound()
    return web.Response(body=data, content_type="application/zip")


def register(app, router, state):
    router.script("audio-compat.php", "GET")(audio_compat)
    app.router.add_get("/uploads/{path:.+}", uploads)
    app.router.add_get("/app-updates/desktop/latest.json", update_feed)
    app.router.add_get("/app-updates/desktop/{name}", update_archive)
