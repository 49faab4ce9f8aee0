/*
 * Builds and checks SNTP packets and runs one query over a UDP socket. EncodeNtpTimestamp and
 * DecodeNtpTimestamp convert between UTC seconds and the 8-byte big-endian timestamp.
 * QueryServerTime sends a request carrying the encoded local time, passes every datagram from the
 * server to CheckSntpReply, and keeps the times of the accepted answer in members. SyncLocalClock
 * runs such a query and computes the time it sets from those members.
 */
#include "engine/sntp_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

namespace {

// Byte offsets of the originate, receive and transmit timestamps, 8 bytes each; the transmit
// timestamp ends exactly at byte 48.
constexpr std::size_t kPacketSize = 48;
constexpr std::size_t kOriginateAt = 24;
constexpr std::size_t kReceiveAt = 32;
constexpr std::size_t kTransmitAt = 40;
constexpr int kServerMode = 4;
constexpr long double kTwoTo32 = 4294967296.0L;

}  // namespace

std::array<std::uint8_t, 8> EncodeNtpTimestamp(double utcSeconds) {
  const long double ntp = static_cast<long double>(utcSeconds) + kNtpToUnixSeconds;
  const long double whole = std::floor(ntp);
  // The fraction field counts 1/2^32 of a second, so 0.5 s becomes 2147483648; the clamp keeps the
  // value within 32 bits.
  long double frac = std::floor((ntp - whole) * kTwoTo32);
  frac = std::clamp(frac, 0.0L, kTwoTo32 - 1);
  // The seconds wrap modulo 2^32, so a time after 2036 gets a value with the top bit clear, which
  // DecodeNtpTimestamp maps back.
  const auto seconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole) & 0xFFFFFFFFu);
  const auto fraction = static_cast<std::uint32_t>(frac);
  std::array<std::uint8_t, 8> out{};
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(seconds >> (24 - 8 * i));
    out[4 + i] = static_cast<std::uint8_t>(fraction >> (24 - 8 * i));
  }
  return out;
}

double DecodeNtpTimestamp(const std::uint8_t* bytes) {
  std::uint32_t seconds = 0, fraction = 0;
  for (int i = 0; i < 4; ++i) {
    seconds = (seconds << 8) | bytes[i];
    fraction = (fraction << 8) | bytes[4 + i];
  }
  long double ntp = seconds + fraction / kTwoTo32;
  // For example, seconds 0x00000001 decodes as 2^32 + 1 NTP seconds.
  if ((seconds & 0x80000000u) == 0) ntp += kTwoTo32;  // era 1, from 2036 on
  return static_cast<double>(ntp - kNtpToUnixSeconds);
}

SntpVerdict CheckSntpReply(const std::uint8_t* reply, std::size_t size, const std::array<std::uint8_t, 8>& transmit,
                           double arrivalUtc, SntpAnswer& answer) {
  // The server's reply too short to be an answer: it will send no other.
  if (size < kPacketSize) return SntpVerdict::Unusable;
  // All 8 bytes are compared, the random low bits included.
  if (!std::equal(transmit.begin(), transmit.end(), reply + kOriginateAt)) return SntpVerdict::Ignore;
  // The mode sits in the low three bits of the first byte, the leap indicator in its top two bits.
  if ((reply[0] & 7) != kServerMode) return SntpVerdict::Unusable;
  const int leap = reply[0] >> 6;
  const int stratum = reply[1];
  const bool zeroTransmit =
      std::all_of(reply + kTransmitAt, reply + kPacketSize, [](std::uint8_t b) { return b == 0; });
  if (leap == 3 || stratum == 0 || stratum > 15 || zeroTransmit) return SntpVerdict::Unusable;
  answer.Stratum = stratum;
  answer.T1 = DecodeNtpTimestamp(reply + kOriginateAt);
  answer.T2 = DecodeNtpTimestamp(reply + kReceiveAt);
  answer.T3 = DecodeNtpTimestamp(reply + kTransmitAt);
  answer.T4 = arrivalUtc;
  // Example: T1 = 100, T2 = 100.6, T3 = 100.7, T4 = 100.3 gives a delay of 0.3 - 0.1 = 0.2 and an
  // offset of (0.6 + 0.4) / 2 = 0.5.
  answer.Delay = (answer.T4 - answer.T1) - (answer.T3 - answer.T2);
  answer.Offset = ((answer.T2 - answer.T1) + (answer.T3 - answer.T4)) / 2;
  return SntpVerdict::Accepted;
}

SntpClient::SntpClient()
    : LocalClock(&platform::LocalNowSeconds),
      TimeZoneBias(&platform::TimeZoneBiasSeconds),
      ClockSetter(&platform::SetLocalTime),
      random_(std::random_device{}()) {}

void SntpClient::Deactivate() { socket_.Close(); }

double SntpClient::QueryServerTime() {
  const platform::UdpAddress server = platform::ResolveUdp(Host, Port);
  // The socket is reopened when the resolved address has another family than the open socket.
  if (!socket_.IsOpen() || socket_.Family() != server.Family()) socket_.Open(server.Family());

  std::array<std::uint8_t, kPacketSize> request{};
  request[0] = 0x1B;  // leap indicator 0, version 3, mode 3 (client)
  // The bias is kept in a member so that the request, the arrival time, the returned time and
  // SyncLocalClock all use the same value.
  bias_ = TimeZoneBias();
  auto transmit = EncodeNtpTimestamp(LocalClock() - bias_);
  // The lowest fraction bits (below a microsecond) are random, so that an
  // answer must really echo this request to pass the originate check.
  const std::uint32_t noise = random_();
  // The low nibble of byte 6 and all of byte 7 are the 12 lowest fraction bits, less than a
  // microsecond.
  transmit[6] = static_cast<std::uint8_t>((transmit[6] & 0xF0) | ((noise >> 8) & 0x0F));
  transmit[7] = static_cast<std::uint8_t>(noise);
  std::copy(transmit.begin(), transmit.end(), request.begin() + kTransmitAt);

  // A negative timeout counts as zero, so the first pass of the loop returns 0.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ReceiveTimeout, 0));
  // Connected, the socket receives from the server alone: the system drops
  // datagrams from anyone else before they are read.
  socket_.Connect(server);
  socket_.Send(request.data(), request.size());

  std::array<std::uint8_t, 512> reply{};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // The deadline covers the whole loop, so ignored datagrams never lengthen the wait.
    if (left <= 0) return 0;
    platform::UdpAddress from;
    const auto got = socket_.ReceiveFrom(reply.data(), reply.size(), from, static_cast<int>(left));
    if (!got) return 0;  // timed out
    if (!from.SameEndpoint(server)) continue;
    SntpAnswer answer;
    const SntpVerdict verdict = CheckSntpReply(reply.data(), *got, transmit, LocalClock() - bias_, answer);
    if (verdict == SntpVerdict::Ignore) continue;
    if (verdict == SntpVerdict::Unusable) return 0;

    stratum_ = answer.Stratum;
    t1_ = answer.T1;
    t3_ = answer.T3;
    delay_ = answer.Delay;
    offset_ = answer.Offset;
    // Local seconds; 0 is also the failure value.
    return t3_ + bias_;
  }
}

bool SntpClient::SyncLocalClock() {
  if (QueryServerTime() == 0) return false;
  // With the example above, this is 100 + 0.5 + 0.2 = 100.7 UTC seconds, shifted by the bias to
  // local time.
  const double target = t1_ + offset_ + delay_ + bias_;
  // A null setter makes the sync fail.
  return ClockSetter && ClockSetter(platform::FromLocalSeconds(target));
}

}  // namespace engine
