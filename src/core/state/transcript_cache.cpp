/*
 * Looks transcripts up in a hash by message id; storing an id again replaces its earlier text.
 */
#include "transcript_cache.h"

std::optional<QString> TranscriptCache::find(qint64 messageId) const
{
    const auto it = m_texts.constFind(messageId);
    if (it == m_texts.constEnd())
        return std::nullopt;
    return *it;
}

void TranscriptCache::store(qint64 messageId, const QString &text)
{
    if (!text.isEmpty())
        m_texts.insert(messageId, text);
}
