#pragma once

#include <QString>

// The rules of a voice note's player row: the address given to the player, the speed steps, the slider and the
// time text.
namespace VoiceRules {

// Uploaded voice files of the formats the player may not read are played through the service's audio-compatible
// address on the file's host; everything else as it is. `serviceOrigin`, when set (development mode), is the
// origin that stands for "https://" + host when the file comes from it.
QString playable(const QString &url, const QString &serviceOrigin = {});
// 1 -> 1.5 -> 2 -> 1.
double nextSpeed(double speed);
// "1x", "1.5x", "2.0x".
QString speedLabel(double speed);
// The position against the total (a total of 0 counts as 1 ms), limited to 0..1.
double sliderValue(qint64 positionMs, qint64 totalMs);
// The slider's value as a position to seek to, in whole milliseconds.
qint64 seekTarget(double value, qint64 totalMs);
// Whole minutes, ":" and two-digit seconds: 0:07, 1:30, 12:05.
QString clock(qint64 ms);

} // namespace VoiceRules
