#include "composer_rules.h"

#include "chat_rules.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

ComposerRules::KeyAction ComposerRules::keyAction(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    if (autoRepeat || key != Qt::Key_Return)
        return PassKey;
    // The keypad's Enter may arrive as Return with the keypad flag on some keyboards.
    if (modifiers & (Qt::ShiftModifier | Qt::KeypadModifier))
        return PassKey;
    return SendKey;
}

ComposerRules::Insertion ComposerRules::insertEmoji(const QString &text, int selectionStart, const QString &emoji)
{
    const int at = selectionStart >= 0 && selectionStart <= text.size() ? selectionStart : int(text.size());
    Insertion result;
    result.text = text.left(at) + emoji + text.mid(at);
    result.cursor = at + int(emoji.size());
    return result;
}

QPointF ComposerRules::emojiCardPosition(qreal windowWidth, qreal windowHeight, qreal cardWidth, qreal cardHeight)
{
    // A window too small for the card shows its top-left corner at least.
    const qreal x = std::min<qreal>(emojiCardLeft, windowWidth - cardWidth - windowMargin);
    const qreal y = std::min<qreal>(windowHeight - emojiCardBottom - cardHeight, windowHeight - cardHeight - windowMargin);
    return {std::max<qreal>(0, x), std::max<qreal>(0, y)};
}

QString ComposerRules::fileType(const QString &fileName)
{
    static const QList<std::pair<QRegularExpression, QString>> kinds = {
        {QRegularExpression(u"\\.(jpe?g|png|gif|webp|bmp|heic)$"_s), u"image"_s},
        {QRegularExpression(u"\\.(mp4|mov|webm|mkv|avi)$"_s), u"video"_s},
        {QRegularExpression(u"\\.(mp3|m4a|aac|wav|ogg|opus)$"_s), u"audio"_s},
    };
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
    return QDir(tempFolder).filePath(voiceFileName(msSinceEpoch));
}

QString ComposerRules::glyphPath(const QString &name)
{
    static const QHash<QString, QString> own = {
        {u"clip"_s, u"M20 11.5 L12.2 19.3 C10 21.5 6.5 21.5 4.4 19.3 C2.2 17.2 2.2 13.7 4.4 11.5 L12 3.9 "
                    u"C13.5 2.4 15.9 2.4 17.4 3.9 C18.9 5.4 18.9 7.8 17.4 9.3 L10 16.7 C9.2 17.5 8 17.5 7.2 16.7 "
                    u"C6.4 15.9 6.4 14.7 7.2 13.9 L14 7.1"_s},
        {u"arrowUp"_s, u"M12 19 L12 5 M6 11 L12 5 L18 11"_s},
        {u"bin"_s, u"M4 7 L20 7 M9 7 L9 4 L15 4 L15 7 M6 7 L7 20 L17 20 L18 7 M10 11 L10 16 M14 11 L14 16"_s},
        {u"sparkle"_s, u"M12 3 C12.6 8.4 15.6 11.4 21 12 C15.6 12.6 12.6 15.6 12 21 C11.4 15.6 8.4 12.6 3 12 "
                       u"C8.4 11.4 11.4 8.4 12 3 Z"_s},
    };
    const auto it = own.constFind(name);
    return it != own.constEnd() ? *it : ChatRules::glyphPath(name);
}

QVariantMap ComposerRules::insertEmojiInto(const QString &text, int selectionStart, const QString &emoji)
{
    const Insertion result = insertEmoji(text, selectionStart, emoji);
    return {{u"text"_s, result.text}, {u"cursor"_s, result.cursor}};
}
