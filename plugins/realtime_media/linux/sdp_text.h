#pragma once

#include <QString>

#include <optional>

// The few readings of SDP text and ICE URLs that a peer connection needs.
namespace SdpText {

// The payload type of the first "a=rtpmap:<pt> opus/48000" line, or `fallbackPayloadType`.
int opusPayloadType(const QString &sdp, int fallbackPayloadType);
// The "a=mid" of the m-line at `index`, if any.
std::optional<QString> midOf(const QString &sdp, int index);
// The index of the m-line whose "a=mid" is `mid`, or -1.
int mLineOf(const QString &sdp, const QString &mid);
// A WebRTC ICE URL ("turn:host:3478?transport=tcp") in webrtcbin's form ("turn://user:pass@host:3478?..."); ""
// for a scheme webrtcbin does not take.
QString webrtcbinUri(const QString &url, const QString &username, const QString &credential);

} // namespace SdpText
