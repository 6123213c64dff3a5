// The connection statistics: one sample per output step from the ENet
// host's totals, and their sums since the last ready packet.

#include <enet/enet.h>

#include <algorithm>

#include "network/net_core.h"

// Turns ENet's running totals into per-second rates, then stores the sample and adds it to the
// sums under m_stats_lock, the lock that the reading functions take as well. Nothing is sampled
// without a network host whose first peer is connected.
void net_core::stats_update()
{
    if (!host || host == offline_host || host->peerCount == 0 || host->peers[0].state != ENET_PEER_STATE_CONNECTED)
        return;
    const u32 now = u32(now_ms());
    // A second sample within the same millisecond counts as 1 ms apart,
    // and the first as 1 ms after the start.
    const u32 interval_ms = m_stats_sample_ms ? std::max(now - m_stats_sample_ms, 1u) : 1u;
    // Stored as at least 1, because 0 stands for no sample yet.
    m_stats_sample_ms = std::max(now, 1u);
    net_stats sample;
    // Only a client has the one connection, to its host, that these two values describe.
    if (local_slot != 0) {
        sample.rtt = host->peers[0].roundTripTime;
        sample.loss = float(host->peers[0].packetLoss) / 65536.0f;
    }
    // 1500 bytes in 50 ms give 30000 a second; the 64-bit product keeps large totals from
    // overflowing.
    const auto per_second = [interval_ms](u32 total) { return u32(u64(total) * 1000u / interval_ms); };
    sample.received_bytes = per_second(host->totalReceivedData);
    sample.sent_bytes = per_second(host->totalSentData);
    sample.received_packets = per_second(host->totalReceivedPackets);
    sample.sent_packets = per_second(host->totalSentPackets);
    // Zeroed so that the next sample counts its own interval alone.
    host->totalReceivedData = host->totalSentData = host->totalReceivedPackets = host->totalSentPackets = 0;
    threading::scoped_lock<threading::spin_lock> hold(m_stats_lock);
    m_stats_last = sample;
    if (!m_output_ready)
        return;
    // A wrap past the largest count goes to 1, not 0.
    m_stats_count = m_stats_count + 1 ? m_stats_count + 1 : 1;
    m_stats_sum.rtt += sample.rtt;
    m_stats_sum.received_bytes += sample.received_bytes;
    m_stats_sum.sent_bytes += sample.sent_bytes;
    m_stats_sum.received_packets += sample.received_packets;
    m_stats_sum.sent_packets += sample.sent_packets;
    m_stats_sum.loss += sample.loss;
}

net_core::net_stats net_core::stats() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_stats_lock);
    return m_stats_last;
}

net_core::net_stats net_core::stats_avg() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_stats_lock);
    // At least 1, so the averages never divide by zero.
    const u32 n = std::max(m_stats_count, 1u);
    return {m_stats_sum.rtt / n,           m_stats_sum.received_bytes / n, m_stats_sum.sent_bytes / n,
            m_stats_sum.received_packets / n, m_stats_sum.sent_packets / n,  m_stats_sum.loss / float(n)};
}

void net_core::stats_restart()
{
    threading::scoped_lock<threading::spin_lock> hold(m_stats_lock);
    m_stats_sum = net_stats{};
    m_stats_count = 1;
}
