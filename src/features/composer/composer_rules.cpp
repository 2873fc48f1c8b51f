/*
 * Stateless rules for a message field: each answer depends only on the arguments. The static
 * functions do the work, and the invokable ones pass through to them, with an Insertion turned
 * into a map that QML can read. Places in the text are counted in UTF-16 units, as QString counts
 * them.
 */
#include "composer_rules.h"

#include "chat_rules.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

ComposerRules::KeyAction ComposerRules::keyAction(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    // Passing on the repeats of a held key keeps one long press from sending several times.
    if (autoRepeat || key != Qt::Key_Return)
        return PassKey;
    // The keypad's Enter may arrive as Return with the keypad flag on some keyboards.
    if (modifiers & (Qt::ShiftModifier | Qt::KeypadModifier))
        return PassKey;
    return SendKey;
}

ComposerRules::Insertion ComposerRules::insertEmoji(const QString &text, int selectionStart, const QString &emoji)
{
    // With "hello" and start 2 the result is "he😀llo" and the cursor 4, as this emoji takes two
    // units. A start of 9 or -1 falls back to 5, the end.
    const int at = selectionStart >= 0 && selectionStart <= text.size() ? selectionStart : int(text.size());
    Insertion result;
    result.text = text.left(at) + emoji + text.mid(at);
    result.cursor = at + int(emoji.size());
    return result;
}

// For a card 340 wide, a window of 1000 gives x = min(400, 652) = 400, one of 700 gives min(400,
// 352) = 352, and one of 300 gives -48, raised to 0.
QPointF ComposerRules::emojiCardPosition(qreal windowWidth, qreal windowHeight, qreal cardWidth, qreal cardHeight)
{
    // A window too small for the card shows its top-left corner at least.
    const qreal x = std::min<qreal>(emojiCardLeft, windowWidth - cardWidth - windowMargin);
    const qreal y = std::min<qreal>(windowHeight - emojiCardBottom - cardHeight, windowHeight - cardHeight - windowMargin);
    return {std::max<qreal>(0, x), std::max<qreal>(0, y)};
}

QString ComposerRules::fileType(const QString &fileName)
{
    // Built once, on the first call. The $ ties each pattern to the ending, so "clip.mp4.txt" is a
    // "file".
    static const QList<std::pair<QRegularExpression, QString>> kinds = {
        {QRegularExpression(u"\\.(jpe?g|png|gif|webp|bmp|heic)$"_s), u"image"_s},
        {QRegularExpression(u"\\.(mp4|mov|webm|mkv|avi)$"_s), u"video"_s},
        {QRegularExpression(u"\\.(mp3|m4a|aac|wav|ogg|opus)$"_s), u"audio"_s},
    };
    // The patterns are in small letters and match case-sensitively.
    const QString lower = fileName.toLower();
    for (const auto &[pattern, kind] : kinds) {
        if (pattern.match(lower).hasMatch())
            return kind;
    }
    return u"file"_s;
}

QString ComposerRules::hint(bool peerOnLan, bool online)
{
    return peerOnLan && !online ? u"Message over LAN (no internet)…"_s : u"Type a message"_s;
}

QStringList ComposerRules::emojis()
{
    return {u"😀"_s, u"😂"_s, u"🥰"_s, u"😍"_s, u"🤩"_s, u"😘"_s, u"😊"_s, u"🙂"_s, u"😎"_s, u"🤔"_s, u"😅"_s, u"😭"_s,
            u"😡"_s, u"🥳"_s, u"😴"_s, u"🤗"_s, u"👍"_s, u"👎"_s, u"👏"_s, u"🙏"_s, u"💪"_s, u"🙌"_s, u"👌"_s, u"✌️"_s,
            u"🤝"_s, u"👋"_s, u"💯"_s, u"🔥"_s, u"✨"_s, u"🎉"_s, u"❤️"_s, u"💔"_s, u"😇"_s, u"🤣"_s, u"😉"_s, u"😋"_s,
            u"😜"_s, u"🤪"_s, u"😢"_s, u"😤"_s, u"🥺"_s, u"😱"_s, u"🤯"_s, u"😬"_s, u"🙄"_s, u"😏"_s, u"🤭"_s, u"🤫"_s};
}

QString ComposerRules::voiceFileName(qint64 msSinceEpoch)
{
    return u"voice_%1.m4a"_s.arg(msSinceEpoch);
}

QString ComposerRules::voicePath(const QString &tempFolder, qint64 msSinceEpoch)
{
    // filePath() adds a separator only where the folder's path lacks one.
    return QDir(tempFolder).filePath(voiceFileName(msSinceEpoch));
}

QVariantMap ComposerRules::insertEmojiInto(const QString &text, int selectionStart, const QString &emoji)
{
    const Insertion result = insertEmoji(text, selectionStart, emoji);
    return {{u"text"_s, result.text}, {u"cursor"_s, result.cursor}};
}
