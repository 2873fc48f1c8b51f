#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The composer's rules as pure functions: what a key in the text field does, where an emoji goes, where the emoji
// card stands, how an attached file is labelled, the field's hint and the voice note's file names.
class ComposerRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    enum KeyAction { PassKey, SendKey };
    Q_ENUM(KeyAction)

    struct Insertion
    {
        QString text;
        int cursor = 0; // in UTF-16 units, right after the emoji
    };

    static constexpr int emojiCardWidth = 340;
    static constexpr int emojiCardLeft = 400;
    static constexpr int emojiCardBottom = 80;
    static constexpr int windowMargin = 8;

    // A press of the main Enter key without Shift (not a repeat) sends; everything else, the keypad's Enter
    // included, is the text field's.
    static KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    // The emoji goes in front of the selection (a selection is kept, not replaced), or at the end when the
    // selection's start is not a place in the text.
    static Insertion insertEmoji(const QString &text, int selectionStart, const QString &emoji);
    // The card's top-left: 400 from the left and 80 above the bottom, moved in so that it stays in the window.
    static QPointF emojiCardPosition(qreal windowWidth, qreal windowHeight, qreal cardWidth, qreal cardHeight);
    // "image", "video", "audio" or "file" by the file name's ending, in any letter case.
    static QString fileType(const QString &fileName);
    static QString hint(bool peerOnLan, bool online);
    static QStringList emojis();
    // "voice_<ms>.m4a".
    static QString voiceFileName(qint64 msSinceEpoch);
    // The folder's path, then the file name.
    static QString voicePath(const QString &tempFolder, qint64 msSinceEpoch);

    Q_INVOKABLE static int keyActionOf(int key, int modifiers, bool autoRepeat)
    {
        return keyAction(key, Qt::KeyboardModifiers(modifiers), autoRepeat);
    }
    // {text, cursor}.
    Q_INVOKABLE static QVariantMap insertEmojiInto(const QString &text, int selectionStart, const QString &emoji);
    Q_INVOKABLE static QPointF emojiCardAt(qreal windowWidth, qreal windowHeight, qreal cardHeight)
    {
        return emojiCardPosition(windowWidth, windowHeight, emojiCardWidth, cardHeight);
    }
    Q_INVOKABLE static QString hintOf(bool peerOnLan, bool online) { return hint(peerOnLan, online); }
    Q_INVOKABLE static QStringList emojiList() { return emojis(); }
};
