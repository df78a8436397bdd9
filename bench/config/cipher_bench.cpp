// Speed of the configuration cipher and documents. Each `BM_<Pair>_Ours`
// has a `BM_<Pair>_Peer` doing the same work with an independent MARS
// implementation and the same arguments; both first check that they give
// the same bytes, and report an error instead of a figure when not.
#include <benchmark/benchmark.h>
#include <crypto++/mars.h>
#include <crypto++/modes.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_cipher.h"
#include "config/mars_cipher.h"
#include "config/xml_config.h"

namespace pvx::config {
namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t* Key() { return reinterpret_cast<const uint8_t*>(ConfigKey().data()); }

Bytes Pattern(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(i * 131 + (i >> 8));
  return b;
}

// A container's text: `size` bytes of document ending in its end tag.
std::u16string Document(size_t size) {
  std::u16string end = u"</TNConfig>";
  std::u16string doc(size / 2 - end.size(), u'x');
  for (size_t i = 0; i < doc.size(); i += 61) doc[i] = char16_t(0x4E00 + i % 997);
  return doc + end;
}

Bytes Utf16Le(std::u16string_view text) {
  Bytes b;
  for (char16_t c : text) b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8)});
  return b;
}

Bytes OursEcb(const Bytes& in, bool encrypt) {
  CMarsCipher cipher;
  cipher.SetKey(Key(), 288);
  Bytes out(in.size());
  if (encrypt)
    cipher.EncryptBlocks(in.data(), out.data(), in.size() / 16);
  else
    cipher.DecryptBlocks(in.data(), out.data(), in.size() / 16);
  return out;
}

// The peer's key length rule asks for a multiple of 8 bytes; its key
// expansion itself takes the 36 bytes, as its tests of this key do.
template <class Cipher>
void PeerKey(Cipher* cipher) {
  cipher->UncheckedSetKey(Key(), 36, CryptoPP::g_nullNameValuePairs);
}

// The peer's electronic code book over a cipher object keyed as above.
template <class Cipher, class Mode>
struct PeerMode {
  PeerMode() { PeerKey(&cipher); }
  Cipher cipher;
  Mode mode{cipher};
};
using PeerEncryption =
    PeerMode<CryptoPP::MARS::Encryption, CryptoPP::ECB_Mode_ExternalCipher::Encryption>;
using PeerDecryption =
    PeerMode<CryptoPP::MARS::Decryption, CryptoPP::ECB_Mode_ExternalCipher::Decryption>;

Bytes PeerEcb(const Bytes& in, bool encrypt) {
  Bytes out(in.size());
  if (encrypt)
    PeerEncryption().mode.ProcessData(out.data(), in.data(), in.size());
  else
    PeerDecryption().mode.ProcessData(out.data(), in.data(), in.size());
  return out;
}

// False (and the benchmark marked as failed) when the two differ.
bool Agree(benchmark::State& state, const Bytes& ours, const Bytes& peer) {
  if (ours == peer) return true;
  state.SkipWithError("ours and the peer give different bytes");
  return false;
}

// Key expansion of a 288-bit key.
bool SetKeyAgrees(benchmark::State& state) {
  const uint8_t block[16] = {1, 2, 3};
  uint8_t ours[16], peer[16];
  CMarsCipher cipher;
  cipher.SetKey(Key(), 288);
  cipher.EncryptBlock(block, ours);
  CryptoPP::MARS::Encryption e;
  PeerKey(&e);
  e.ProcessBlock(block, peer);
  return Agree(state, Bytes(ours, ours + 16), Bytes(peer, peer + 16));
}

void BM_MarsSetKey_Ours(benchmark::State& state) {
  if (!SetKeyAgrees(state)) return;
  CMarsCipher cipher;
  for (auto _ : state) {
    cipher.SetKey(Key(), 288);
    benchmark::DoNotOptimize(cipher);
  }
}
BENCHMARK(BM_MarsSetKey_Ours);

void BM_MarsSetKey_Peer(benchmark::State& state) {
  if (!SetKeyAgrees(state)) return;
  CryptoPP::MARS::Encryption e;
  for (auto _ : state) {
    PeerKey(&e);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_MarsSetKey_Peer);

// Electronic code book over range(0) bytes, the key set up beforehand.
template <bool kEncrypt>
void MarsOurs(benchmark::State& state) {
  const Bytes in = Pattern(size_t(state.range(0)));
  if (!Agree(state, OursEcb(in, kEncrypt), PeerEcb(in, kEncrypt))) return;
  CMarsCipher cipher;
  cipher.SetKey(Key(), 288);
  Bytes out(in.size());
  for (auto _ : state) {
    if (kEncrypt)
      cipher.EncryptBlocks(in.data(), out.data(), in.size() / 16);
    else
      cipher.DecryptBlocks(in.data(), out.data(), in.size() / 16);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

template <class Peer>
void MarsPeer(benchmark::State& state, bool encrypt) {
  const Bytes in = Pattern(size_t(state.range(0)));
  if (!Agree(state, OursEcb(in, encrypt), PeerEcb(in, encrypt))) return;
  Peer peer;
  Bytes out(in.size());
  for (auto _ : state) {
    peer.mode.ProcessData(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_MarsEncrypt_Ours(benchmark::State& state) { MarsOurs<true>(state); }
void BM_MarsEncrypt_Peer(benchmark::State& state) { MarsPeer<PeerEncryption>(state, true); }
void BM_MarsDecrypt_Ours(benchmark::State& state) { MarsOurs<false>(state); }
void BM_MarsDecrypt_Peer(benchmark::State& state) { MarsPeer<PeerDecryption>(state, false); }
// One block (a channel identifier's size) and a page.
BENCHMARK(BM_MarsEncrypt_Ours)->Arg(16)->Arg(4096);
BENCHMARK(BM_MarsEncrypt_Peer)->Arg(16)->Arg(4096);
BENCHMARK(BM_MarsDecrypt_Ours)->Arg(16)->Arg(4096);
BENCHMARK(BM_MarsDecrypt_Peer)->Arg(16)->Arg(4096);

// A container file written from its text and read back to the text cut at
// the end tag. The peer does the cipher's part of the same work (the text
// as UTF-16LE bytes through a freshly keyed ECB, and back).
void BM_ContainerWrite_Ours(benchmark::State& state) {
  const std::u16string doc = Document(size_t(state.range(0)));
  if (!Agree(state, EncodeContainer(doc), PeerEcb(Utf16Le(doc), true))) return;
  for (auto _ : state) benchmark::DoNotOptimize(EncodeContainer(doc));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ContainerWrite_Ours)->Arg(512)->Arg(1 << 20);

void BM_ContainerWrite_Peer(benchmark::State& state) {
  const std::u16string doc = Document(size_t(state.range(0)));
  if (!Agree(state, EncodeContainer(doc), PeerEcb(Utf16Le(doc), true))) return;
  for (auto _ : state) {
    Bytes bytes = Utf16Le(doc);
    PeerEncryption().mode.ProcessData(bytes.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ContainerWrite_Peer)->Arg(512)->Arg(1 << 20);

bool ReadAgrees(benchmark::State& state, const Bytes& file, const std::u16string& doc) {
  std::optional<std::u16string> ours = DecodeContainer(file, u"</TNConfig>");
  return Agree(state, Utf16Le(ours.value_or(u"")), PeerEcb(file, false)) &&
         Agree(state, Utf16Le(ours.value_or(u"")), Utf16Le(doc));
}

void BM_ContainerRead_Ours(benchmark::State& state) {
  const std::u16string doc = Document(size_t(state.range(0)));
  const Bytes file = EncodeContainer(doc);
  if (!ReadAgrees(state, file, doc)) return;
  for (auto _ : state) benchmark::DoNotOptimize(DecodeContainer(file, u"</TNConfig>"));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ContainerRead_Ours)->Arg(512)->Arg(1 << 20);

void BM_ContainerRead_Peer(benchmark::State& state) {
  const std::u16string doc = Document(size_t(state.range(0)));
  const Bytes file = EncodeContainer(doc);
  if (!ReadAgrees(state, file, doc)) return;
  for (auto _ : state) {
    Bytes bytes(file.size());
    PeerDecryption().mode.ProcessData(bytes.data(), file.data(), file.size());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ContainerRead_Peer)->Arg(512)->Arg(1 << 20);

// Without a peer: a channel identifier enciphered, a document read and
// printed.
void BM_EncryptChannelIdentifier(benchmark::State& state) {
  const std::u16string tn = u"abc_zvbrowser_ie_dg|abc_wexo_pg|null";
  for (auto _ : state) benchmark::DoNotOptimize(EncryptString(tn));
}
BENCHMARK(BM_EncryptChannelIdentifier);

void BM_ChannelDocumentReadAndWritten(benchmark::State& state) {
  const std::string text = PrintDocument(CTnConfig());
  for (auto _ : state) {
    CTnConfig config;
    benchmark::DoNotOptimize(ApplyDocument(text, &config));
    benchmark::DoNotOptimize(PrintDocument(config));
  }
}
BENCHMARK(BM_ChannelDocumentReadAndWritten);

}  // namespace
}  // namespace pvx::config
