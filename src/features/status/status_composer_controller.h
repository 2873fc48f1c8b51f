#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The status composer: the text or caption, the chosen swatch, the chosen file (media mode while there is
// one), and what the post button closes the composer with.
//
// The result is {text, bgColor, file, fileName}: the trimmed text, the swatch for a text status ("" for media),
// the chosen file's local path and its name (both "" for a text status). The file is read when it is uploaded.
class StatusComposerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int swatch READ swatch WRITE setSwatch NOTIFY swatchChanged)
    Q_PROPERTY(QStringList swatches READ swatches CONSTANT)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    Q_PROPERTY(QString counter READ counter NOTIFY textChanged)
    Q_PROPERTY(bool mediaMode READ mediaMode NOTIFY fileChanged)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY fileChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY fileChanged)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY lookChanged)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor NOTIFY lookChanged)
public:
    explicit StatusComposerController(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int swatch() const { return m_swatch; }
    void setSwatch(int swatch);
    QStringList swatches() const;
    int maxLength() const;
    QString counter() const;
    bool mediaMode() const { return !m_file.isEmpty(); }
    QUrl fileUrl() const;
    QString fileName() const { return m_fileName; }
    bool isVideo() const { return m_isVideo; }
    QColor cardColor() const;
    QColor buttonTextColor() const;

    // The status text in text mode, cut to the longest allowed (in characters as a person counts them).
    Q_INVOKABLE QString limited(const QString &text) const;
    // A chosen file (a local path or file: URL); nothing changes when there is none.
    Q_INVOKABLE void choose(const QVariant &file);
    // Back to text mode; the text stays.
    Q_INVOKABLE void dropFile();
    // What the post button closes the composer with; undefined when it should stay open.
    Q_INVOKABLE QVariant result() const;

Q_SIGNALS:
    void textChanged();
    void swatchChanged();
    void fileChanged();
    void lookChanged();

private:
    QString m_text;
    int m_swatch = 0;
    QString m_file;
    QString m_fileName;
    bool m_isVideo = false;
};
