#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Voice-note transcripts by message id, kept for the life of the process so that a transcript is asked for
// once. An empty transcript is not kept: the next request asks again.
class TranscriptCache
{
public:
    std::optional<QString> find(qint64 messageId) const;
    // Keeps `text` unless it is empty.
    void store(qint64 messageId, const QString &text);
    qsizetype size() const { return m_texts.size(); }

private:
    QHash<qint64, QString> m_texts;
};
