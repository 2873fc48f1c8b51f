#include "conversation_views.h"

#include <QStringMatcher>

#include <algorithm>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing time counts as the start of the epoch. Comparing date-times as they are is cheap; turning local
// ones into numbers is not.
bool newer(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    static const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return (a ? *a : epoch) > (b ? *b : epoch);
}

bool oldestFirst(const Msg &a, const Msg &b)
{
    return a.createdAt < b.createdAt;
}

// Sorts through an index: moving whole records around in a merge sort costs more than the comparisons.
template<typename Less>
QList<Conv> sortedBy(QList<Conv> list, Less less)
{
    QList<qsizetype> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return less(list[a], list[b]); });
    QList<Conv> out;
    out.reserve(list.size());
    for (const qsizetype i : order)
        out.append(std::move(list[i]));
    return out;
}

// The own channel's order: pinned first, then newest first.
bool ownOrder(const Conv &a, const Conv &b)
{
    if (a.pinned != b.pinned)
        return a.pinned;
    return newer(a.lastMessageAt, b.lastMessageAt);
}

bool waOrder(const Conv &a, const Conv &b)
{
    return newer(a.lastMessageAt, b.lastMessageAt);
}

const Msg *lastOf(const LanChats &lan, int peer)
{
    const QList<Msg> *thread = lan.findThread(peer);
    return thread && !thread->isEmpty() ? &thread->last() : nullptr;
}

// A newer local-network text becomes the direct conversation's last message.
void mergeLastText(Conv &c, const Msg *last)
{
    if (last && (!c.lastMessageAt || *c.lastMessageAt < last->createdAt)) {
        c.lastMessageContent = last->content;
        c.lastMessageAt = last->createdAt;
        c.lastMessageType = u"text"_s;
        // The row's "You: " follows the text's own sender, the peer's or this user's.
        c.lastMessageSenderId = last->senderId;
    }
}

// The local-network-only chat with a peer that has no conversation on the service.
Conv lanOnlyRow(int peer, const QList<LanPeer> &peers, const LanChats &lan)
{
    const Msg *last = lastOf(lan, peer);
    Conv c;
    c.id = -peer;
    c.type = u"direct"_s;
    const auto known = std::find_if(peers.cbegin(), peers.cend(), [peer](const LanPeer &p) { return p.uid == peer; });
    const QString title = known != peers.cend() ? known->name : lan.names.value(peer);
    c.title = title.isEmpty() ? u"Kestrivel user"_s : title;
    c.otherUserId = peer;
    c.lastMessageContent = last ? last->content : std::optional<QString>(u"On your network · tap to chat"_s);
    if (last) {
        c.lastMessageAt = last->createdAt;
        c.lastMessageSenderId = last->senderId;
    }
    c.lastMessageType = std::nullopt;
    c.unreadCount = lan.unread.value(peer, 0);
    c.lanOnly = true;
    return c;
}

// A peer the own channel shows: known on the network now, or with a thread that has messages.
bool isShownPeer(int uid, const QList<LanPeer> &peers, const LanChats &lan)
{
    if (std::any_of(peers.cbegin(), peers.cend(), [uid](const LanPeer &p) { return p.uid == uid; }))
        return true;
    return lan.order.contains(uid) && lastOf(lan, uid);
}

} // namespace

QList<Conv> conversationsView(bool whatsApp, QList<Conv> &chats, const QList<Conv> &waChats,
                              const QList<LanPeer> &peers, const LanChats &lan)
{
    if (whatsApp)
        return sortedBy(waChats, [](const Conv &a, const Conv &b) { return newer(a.lastMessageAt, b.lastMessageAt); });

    // Peers in order, each once: those known on the network now, then those with a thread.
    QList<int> peerIds;
    QSet<int> seen;
    for (const LanPeer &peer : peers) {
        if (!seen.contains(peer.uid)) {
            seen.insert(peer.uid);
            peerIds.append(peer.uid);
        }
    }
    for (const int peer : lan.order) {
        const QList<Msg> *thread = lan.findThread(peer);
        if (thread && !thread->isEmpty() && !seen.contains(peer)) {
            seen.insert(peer);
            peerIds.append(peer);
        }
    }

    // The first direct conversation with each user.
    QHash<int, qsizetype> directWith;
    if (!peerIds.isEmpty()) {
        for (qsizetype i = 0; i < chats.size(); ++i) {
            const Conv &c = chats[i];
            if (!c.isGroup() && c.otherUserId && !directWith.contains(*c.otherUserId))
                directWith.insert(*c.otherUserId, i);
        }
    }

    QList<Conv> lanOnly;
    for (const int peer : peerIds) {
        const auto direct = directWith.constFind(peer);
        if (direct != directWith.cend())
            mergeLastText(chats[*direct], lastOf(lan, peer));
        else
            lanOnly.append(lanOnlyRow(peer, peers, lan));
    }

    QList<Conv> all;
    all.reserve(chats.size() + lanOnly.size());
    all.append(chats);
    all.append(std::move(lanOnly));
    return sortedBy(std::move(all), ownOrder);
}

std::optional<Conv> conversationInView(bool whatsApp, const QList<Conv> &chats, const QList<Conv> &waChats,
                                       const QList<LanPeer> &peers, const LanChats &lan, int id)
{
    // Of rows with the same id the view shows first the one its stable order puts first.
    std::optional<Conv> best;
    const auto consider = [&best](Conv row, bool (*before)(const Conv &, const Conv &)) {
        if (!best || before(row, *best))
            best = std::move(row);
    };
    if (whatsApp) {
        for (const Conv &c : waChats) {
            if (c.id == id)
                consider(c, waOrder);
        }
        return best;
    }
    if (peers.isEmpty() && lan.order.isEmpty()) {
        // No peer is shown: no row takes local-network texts and there is no local-network-only chat.
        for (const Conv &c : chats) {
            if (c.id == id)
                consider(c, ownOrder);
        }
        return best;
    }
    bool hasDirect = false;
    QSet<int> seenPeers; // only the first direct conversation with a peer takes its texts
    for (const Conv &c : chats) {
        const std::optional<int> peer = c.isGroup() ? std::nullopt : c.otherUserId;
        const bool first = peer && !seenPeers.contains(*peer);
        if (first)
            seenPeers.insert(*peer);
        hasDirect = hasDirect || (peer && *peer == -id);
        if (c.id != id)
            continue;
        Conv row = c;
        if (first && isShownPeer(*peer, peers, lan))
            mergeLastText(row, lastOf(lan, *peer));
        consider(std::move(row), ownOrder);
    }
    if (id < 0 && !hasDirect && isShownPeer(-id, peers, lan))
        consider(lanOnlyRow(-id, peers, lan), ownOrder);
    return best;
}

bool isRelayed(const Msg &message, const QSet<qint64> *waSentIds)
{
    // Asked of every message an open shows: the matcher's table is built once.
    static const QStringMatcher verification(u"is your Kestrivel verification"_s);
    return !message.waId.isEmpty() || (waSentIds && waSentIds->contains(message.id))
            || (message.content && verification.indexIn(*message.content) >= 0);
}

bool passesChannelTest(const Msg &message, const Conv &conv, const ChannelContext &context)
{
    if (message.id < 0)
        return true;
    if (!context.whatsApp)
        return !isRelayed(message, context.waSentIds);
    if (!conv.isGroup() && conv.waShadow)
        return message.senderId == context.myUserId || message.senderId == conv.otherUserId.value_or(-1);
    if (conv.isGroup() && conv.channel == u"whatsapp")
        return true;
    return isRelayed(message, context.waSentIds);
}

QList<Msg> messagesForView(const Conv &conv, const QHash<int, QList<Msg>> &messages, const LanChats &lan,
                           const ChannelContext &context)
{
    QList<Msg> out;
    const QList<Msg> *thread = conv.otherUserId ? lan.findThread(*conv.otherUserId) : nullptr;
    if (!conv.lanOnly) {
        const auto server = messages.constFind(conv.id);
        // The usual case, every message shown and no local-network thread beside them: the list itself,
        // shared rather than copied.
        if (server != messages.cend() && (!thread || thread->isEmpty())
            && std::all_of(server->cbegin(), server->cend(), [&](const Msg &m) { return passesChannelTest(m, conv, context); })) {
            out = *server;
            if (!std::is_sorted(out.cbegin(), out.cend(), oldestFirst))
                std::stable_sort(out.begin(), out.end(), oldestFirst);
            return out;
        }
        if (server != messages.cend()) {
            out.reserve(server->size());
            for (const Msg &m : *server) {
                if (passesChannelTest(m, conv, context))
                    out.append(m);
            }
        }
    }
    if (thread)
        out.append(*thread);
    if (!std::is_sorted(out.cbegin(), out.cend(), oldestFirst))
        std::stable_sort(out.begin(), out.end(), oldestFirst);
    return out;
}
